/*
 * Keeps row positions in a 1-based Fenwick tree where node i sums the i & (~i + 1) rows that end
 * with row i - 1. assign sizes and fills the tree, so it must come before setHeight, top and
 * rowAt, which then follow its links in logarithmic time.
 */
#include "view/row_positions.h"

void RowPositions::assign(const std::vector<double> &heights)
{
    m_heights = heights;
    m_tree.assign(heights.size() + 1, 0.0);
    for (std::size_t i = 1; i <= heights.size(); ++i) {
        m_tree[i] += heights[i - 1];
        const std::size_t parent = i + (i & (~i + 1));
        if (parent <= heights.size())
            m_tree[parent] += m_tree[i];
    }
}

void RowPositions::setHeight(std::size_t row, double height)
{
    const double change = height - m_heights[row];
    m_heights[row] = height;
    // With 8 rows, a change to row 4 goes to nodes 5, 6 and 8, the sums that include it.
    for (std::size_t i = row + 1; i < m_tree.size(); i += i & (~i + 1))
        m_tree[i] += change;
}

double RowPositions::top(std::size_t row) const
{
    double sum = 0;
    for (std::size_t i = row; i > 0; i -= i & (~i + 1))
        sum += m_tree[i];
    return sum;
}

std::size_t RowPositions::rowAt(double y) const
{
    // Walk down the tree to the last row whose top is at or above y.
    std::size_t step = 1;
    while (step * 2 < m_tree.size())
        step *= 2;
    std::size_t row = 0;
    double before = 0;
    for (; step > 0; step /= 2) {
        const std::size_t next = row + step;
        if (next < m_tree.size() && before + m_tree[next] <= y) {
            row = next;
            before += m_tree[next];
        }
    }
    // A position at or past the total height walks to the row count, one past the last row.
    return row < m_heights.size() ? row : m_heights.size() - 1;
}
