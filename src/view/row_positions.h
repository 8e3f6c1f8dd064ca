#pragma once

#include <cstddef>
#include <vector>

// The heights of a long list of rows and where each row starts, kept as
// prefix sums so that changing one height and finding the row at a position
// both take O(log n).
class RowPositions
{
public:
    void assign(const std::vector<double> &heights);
    std::size_t size() const { return m_heights.size(); }

    double height(std::size_t row) const { return m_heights[row]; }
    void setHeight(std::size_t row, double height);
    // The sum of the heights of the rows before row.
    double top(std::size_t row) const;
    double total() const { return top(m_heights.size()); }
    // The row that covers position y; the first or the last row for a
    // position before or after all of them. The list must not be empty.
    std::size_t rowAt(double y) const;

private:
    std::vector<double> m_heights;
    std::vector<double> m_tree; // Fenwick tree, 1-based
};
