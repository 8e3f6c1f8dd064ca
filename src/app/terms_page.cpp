/*
 * Holds the HTML of the start page as one string literal, with its layout made by line breaks,
 * rules and non-breaking spaces in the text itself.
 */
#include "app/terms_page.h"

// The adjacent pieces join into one literal at compile time, as QStringLiteral requires. Each
// backslash of a folder path is written twice. The text names buttons and the folders searched, so
// a change to those needs a change here.
QString terms_html()
{
    return QStringLiteral(
        "<br><b>TERMS OF USE</b><br><br>"
        "This software is supplied without warranty of any kind.<br><br>"
        "By making any use of this software the user accepts the entire risk and liability for any consequence of "
        "its use.<br><br>"
        "<span style=\"color:#990000;\"><b>If you do not agree these terms you must click the CANCEL button "
        "now.</b></span><br>&nbsp;<br><hr noshade>&nbsp;<br>"
        "If you agree these terms please close your HM7 project and then enter the full path to your HM7 project "
        "folder in the box above, or click the CHOOSE ... button to browse to your HM7 project file.<br><br>"
        "Then click the GO button. &nbsp; Your topics will be listed here, with a record of all other topics which "
        "link to or from them.<br><br>"
        "These project sub-folders will be searched, if they exist:<br><br>"
        "\\Topics\\<br>\\Topics\\Snippets\\<br>\\Topics\\Invisible\\<br>\\Topics\\Invisible\\Multitopics\\<br><br>"
        "\\Topics\\Dummy\\<br><br>"
        "and the topic folders that the project file declares.<br><br>"
        "If your .xml topic files are not organized in a similar structure, you may want to copy them to a "
        "temporary \\Topics\\Dummy\\ sub-folder for searching. No other folders will be searched.<br><br>"
        "Marit.");
}
