#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

// A place in the report: the row at the top of the view and how far down
// that row the view begins, so that a place survives zoom and resizing.
struct ReportPlace
{
    std::size_t row = 0;
    double offset = 0;
    bool operator==(const ReportPlace &) const = default;
};

// Back and forward through the moves made in the report, as a browser goes
// through pages: a move keeps the place it left, going back keeps the place
// it leaves for going forward again, and a new move forgets the way forward.
class NavigationHistory
{
public:
    void recordMove(const ReportPlace &from);
    bool canGoBack() const { return !m_back.empty(); }
    bool canGoForward() const { return !m_forward.empty(); }
    // The place to go to; current is kept for the way back again.
    std::optional<ReportPlace> goBack(const ReportPlace &current);
    std::optional<ReportPlace> goForward(const ReportPlace &current);
    void clear();
    // The same places on a page whose rows moved: each place's row is
    // replaced by the one newRow gives for it.
    void moveRows(const std::function<std::size_t(std::size_t)> &newRow);

private:
    std::vector<ReportPlace> m_back;
    std::vector<ReportPlace> m_forward;
};
