/*
 * Keeps two stacks of places with the newest at the back. Going either way pops one stack and
 * pushes the current place onto the other, so the two directions share one helper.
 */
#include "view/navigation_history.h"

namespace {

// Far more than anyone goes back through; the oldest places go first.
constexpr std::size_t kept_places = 1000;

// When from is empty, current is not stored either, so a step that leads nowhere changes nothing.
std::optional<ReportPlace> step(std::vector<ReportPlace> &from, std::vector<ReportPlace> &to,
                                const ReportPlace &current)
{
    if (from.empty())
        return std::nullopt;
    const ReportPlace place = from.back();
    from.pop_back();
    to.push_back(current);
    return place;
}

} // namespace

void NavigationHistory::recordMove(const ReportPlace &from)
{
    m_forward.clear();
    if (m_back.size() == kept_places)
        m_back.erase(m_back.begin());
    m_back.push_back(from);
}

std::optional<ReportPlace> NavigationHistory::goBack(const ReportPlace &current)
{
    return step(m_back, m_forward, current);
}

std::optional<ReportPlace> NavigationHistory::goForward(const ReportPlace &current)
{
    return step(m_forward, m_back, current);
}

void NavigationHistory::clear()
{
    m_back.clear();
    m_forward.clear();
}

// Both stacks are renumbered; each place keeps its offset within the row.
void NavigationHistory::moveRows(const std::function<std::size_t(std::size_t)> &newRow)
{
    for (std::vector<ReportPlace> *places : {&m_back, &m_forward})
        for (ReportPlace &place : *places)
            place.row = newRow(place.row);
}
