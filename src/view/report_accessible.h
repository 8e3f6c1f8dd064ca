#pragma once

class ReportView;

// The report view as assistive technology sees it: a table named "Report"
// whose rows are the report's rows and whose cells are its topic, links-out
// and links-in columns with the text they show; the links of a cell are its
// children, each with a press action that follows it. Cells and links are
// made only when a reader asks for them.
void installReportAccessibility();

// Tell a reader, if one listens, that the focused link or the page changed;
// the page changes too when rows are hidden or shown again.
void announceFocusedLink(ReportView &view);
void announcePageChange(ReportView &view);
