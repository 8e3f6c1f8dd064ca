/*
 * Checks the functions that turn project text into HTML: titles keep a small set of formatting
 * elements, while plain text and attribute values keep none. Results are compared byte for byte
 * with literals. Titles run through two tables, one of input that must come out as it went in and
 * one of input that must be rewritten. The last table gives the same text to the other two
 * functions and shows where their results part.
 */
#include "report/html_text.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

// Starts from an empty string because append_title_html adds to what is there, so the result is
// the title's output alone.
std::string title_html(std::string_view title)
{
    std::string html;
    append_title_html(html, title);
    return html;
}

// The result is the value alone, without the quotes that stand around it in a tag.
std::string attribute_html(std::string_view text)
{
    std::string html;
    append_html_attribute(html, text);
    return html;
}

TEST(HtmlText, OrdinaryTitlesPassUnchanged)
{
    // The expected value is the title itself, so quoting, letter case, spacing inside a style, CR
    // LF and existing references must all survive. The empty title yields nothing.
    for (const std::string_view title : {
             "Welcome",
             "",
             "Q&amp;A &#39;quoted&#39; &#x41; &lt;tag&gt; &nbsp;&copy;",
             "<b>Bold</b> and <i>italic</i>, <B>upper</B>",
             "<font color=\"#FF0000\" face=\"Arial\" size=\"2\">red</font>",
             "<span style=\"color:#FF0000; font-size:10pt\">x</span> <span class=\"c\" dir=\"rtl\" lang=\"de\">y</span>",
             "<span style=\"color: rgb(255, 0, 0); background-color: hsla(0, 0%, 50%, 0.5)\">c</span>",
             "<span style=\"FONT-FAMILY:'Arial'; Font-Weight:bold; font-style:italic;\">f</span>",
             "<span style=\"text-decoration: underline wavy rgb(1, 2, 3); background: #FFFF00; font: bold 12pt Arial\">d</span>",
             "Line one\r\nline <br>two<sub>2</sub><sup>3</sup><u>u</u><s>s</s><strong>st</strong><em>em</em>",
             "\xE7\x94\xB5\xE6\xBA\x90 German \xC3\x84rger",
         })
        EXPECT_EQ(title_html(title), title);
}

// A style can lose one declaration or go as a whole. With float:left just that part is dropped and
// the rest is joined by "; " again; with transform:scale(9) the whole attribute goes, color:red
// included. A style left without a declaration is not written at all, as for position:fixed;
// top:0.
TEST(HtmlText, HostileTitlesBecomeInert)
{
    // Element names match whole, so bx is text although b is allowed. An ampersand that starts no
    // reference becomes &amp;, and inside CDATA even &amp; is escaped once more to &amp;amp;. When
    // an attribute is given twice the first one counts, and kept values come out in double quotes:
    // class=c turns into class="c".
    const struct { std::string_view title, html; } cases[] = {
        // Elements outside the allow-list are text.
        {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"<img src=x onerror=\"alert(1)\">", "&lt;img src=x onerror=\"alert(1)\"&gt;"},
        {"<a href=\"javascript:alert(1)\">x</a>", "&lt;a href=\"javascript:alert(1)\"&gt;x&lt;/a&gt;"},
        {"<svg onload=alert(1)><iframe src=x></iframe>", "&lt;svg onload=alert(1)&gt;&lt;iframe src=x&gt;&lt;/iframe&gt;"},
        {"<style>*{}</style><title>t", "&lt;style&gt;*{}&lt;/style&gt;&lt;title&gt;t"},
        {"<object data=x><embed src=x>", "&lt;object data=x&gt;&lt;embed src=x&gt;"},
        {"<!-- c --><!DOCTYPE x><?xml version=\"1.0\"?>", "&lt;!-- c --&gt;&lt;!DOCTYPE x&gt;&lt;?xml version=\"1.0\"?&gt;"},
        {"<bx>b</bx><b\"x>", "&lt;bx&gt;b&lt;/bx&gt;&lt;b\"x&gt;"},
        {"a < b > c & d &x &#; &#x;", "a &lt; b &gt; c &amp; d &amp;x &amp;#; &amp;#x;"},
        {"<b class=\"unterminated", "&lt;b class=\"unterminated"},
        {"<b", "&lt;b"},
        // CDATA is text, references in it too.
        {"<![CDATA[<script>alert(\"x\") &amp; more</script>]]> after",
         "&lt;script&gt;alert(\"x\") &amp;amp; more&lt;/script&gt; after"},
        {"<![CDATA[<b>unterminated", "&lt;b&gt;unterminated"},
        {"<b><![CDATA[x]]></b>", "<b>x</b>"},
        // Allowed elements keep harmless attributes only.
        {"<b onclick=\"alert(1)\">B</b>", "<b>B</b>"},
        {"<B ONCLICK=alert(1) class=c>B</B>", "<B class=\"c\">B</B>"},
        {"<b/onclick=alert(1)>B</b><br/>", "<b>B</b><br>"},
        {"<span id=x name=y href=z src=w>s</span>", "<span>s</span>"},
        {"<font color=red style=\"background:url(x)\">R</font>", "<font color=\"red\">R</font>"},
        {"<span style=\"width:expression(alert(1))\">s</span>", "<span>s</span>"},
        {"<span style=\"background:u&#114;l(x)\">s</span>", "<span>s</span>"},
        {"<span style=\"background:\\75rl(x)\">s</span>", "<span>s</span>"},
        {"<span style=\"@import 'x'\">s</span>", "<span>s</span>"},
        {"<span style=\"position:fixed; top:0\">s</span>", "<span>s</span>"},
        {"<span style=\"color:red\" style=\"background:url(x)\">s</span>", "<span style=\"color:red\">s</span>"},
        // A style keeps what colours, sets the font or decorates, never what
        // moves or sizes the title.
        {"<span style=\"display:block; margin-top:-420px; width:1400px; background:yellow\">fake</span>",
         "<span style=\"background:yellow\">fake</span>"},
        {"<b style=\"color:red;transform:scale(9);font-size:9pt\">t</b>", "<b>t</b>"},
        {"<b style=\" color:red ;float:left;font-size:9pt ; \">t</b>", "<b style=\"color:red; font-size:9pt\">t</b>"},
        {"<span style=\"height:900px;left:0;z-index:9;vertical-align:900px;text-shadow:0 -500px red\">s</span>",
         "<span>s</span>"},
        {"<span style=\"text-decoration:underline 900px;text-decoration-thickness:9px;color:red\">s</span>",
         "<span style=\"color:red\">s</span>"},
        {"<span style=\"colour:red; nonsense\">s</span>", "<span>s</span>"},
        {"<span title='say \"hi\" <now> & &amp;'>s</span>",
         "<span title=\"say &quot;hi&quot; &lt;now&gt; &amp; &amp;\">s</span>"},
        {"<font color=\"red\"onmouseover=\"alert(1)\">f</font>", "<font color=\"red\">f</font>"},
        // Formatting ends with the title; closers of nothing are dropped.
        {"<b>open <i>both", "<b>open <i>both</i></b>"},
        {"<b><i>x</b>y</i>", "<b><i>x</i></b>y"},
        {"stray</b></font></br> end</td></tr></a>", "stray end&lt;/td&gt;&lt;/tr&gt;&lt;/a&gt;"},
        {"<font size=7><span>big", "<font size=\"7\"><span>big</span></font>"},
    };
    // Elements still open at the end of a title are closed in reverse order. A closer shuts the
    // inner elements first: when b closes while i is open inside it, i is closed before b, the
    // following y stands outside both, and the late closer of i finds nothing open and is dropped.
    for (const auto &c : cases)
        EXPECT_EQ(title_html(c.title), c.html) << c.title;
}

TEST(HtmlText, ProjectTextIsNeverMarkup)
{
    // References already in the text stay as they are while a bare ampersand is escaped, so
    // Q&amp;A and Q&A both come out as Q&amp;A. A double quote passes in text but becomes &quot;
    // in an attribute, where it would end the value. Even b, which a title may keep, is escaped
    // here.
    const struct { std::string_view text, as_text, as_attribute; } cases[] = {
        {"Intro", "Intro", "Intro"},
        {"Q&amp;A &#39;x&#39; &#x41;", "Q&amp;A &#39;x&#39; &#x41;", "Q&amp;A &#39;x&#39; &#x41;"},
        {"Q&A", "Q&amp;A", "Q&amp;A"},
        {"q\"<b tavrel=1>", "q\"&lt;b tavrel=1&gt;", "q&quot;&lt;b tavrel=1&gt;"},
        {"\"><script>alert(1)</script>", "\"&gt;&lt;script&gt;alert(1)&lt;/script&gt;",
         "&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"C:\\Help\\<i>\\ ... ...", "C:\\Help\\&lt;i&gt;\\ ... ...", "C:\\Help\\&lt;i&gt;\\ ... ..."},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(html_text(c.text), c.as_text) << c.text;
        EXPECT_EQ(attribute_html(c.text), c.as_attribute) << c.text;
    }
}

} // namespace
} // namespace tavrel
