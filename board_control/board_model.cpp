// The board grid: builders, in-place changes, cell access and the hit test.
#include "board_control/board_model.h"

#include <cstdlib>

// Keeps the cells in one flat array, where a cell's index is col + row * cols. Each builder starts
// with StartGrid, which frees the old cells and lays out empty ones, and then fills in types and
// states. Changes by position go through Node, whose nullptr for a place outside the grid makes
// them do nothing. Cell pointers hold until the next build or FreeGrid, which raises the grid
// serial.
CNode::~CNode() = default;

bool LinkBoard::StartGrid(int16_t node_class, int16_t rows, int16_t cols)
{
    FreeGrid();
    ++m_uGridSerial;
    // Widening first keeps the product within 32 bits. 128 x 256 gives 32768 cells and passes, as
    // the last index 32767 still fits an int16_t. Two negative sizes also give a positive product,
    // so the signs are tested separately.
    const int32_t count = static_cast<int32_t>(rows) * static_cast<int32_t>(cols);
    if (rows <= 0 || cols <= 0 || count > kMaxCells) {
        m_nRows = 0;
        m_nCols = 0;
        return false;
    }
    m_nRows = rows;
    m_nCols = cols;
    // Integer division: width 400, border 10 and 12 columns give 380 / 12 = 31, and the 8 pixels
    // left over stay unused at the right.
    m_nCellWidth = static_cast<int16_t>((m_nTableWidth - 2 * m_nBorder) / cols);
    m_nCellHeight = static_cast<int16_t>((m_nTableHeight - 2 * m_nBorder) / rows);
    m_Nodes.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        std::unique_ptr<CNode> node;
        if (node_class == kSmallNodeClass)
            node = std::make_unique<CSmallNode>();
        else
            node = std::make_unique<CNode>();
        node->row = i / cols;
        node->col = i % cols;
        node->state = NodeEmpty;
        node->type = 0;
        node->x = static_cast<float>(m_nBorder + m_nCellWidth * node->col);
        node->y = static_cast<float>(m_nBorder + m_nCellHeight * node->row);
        m_Nodes.push_back(std::move(node));
    }
    return true;
}

// Needs the cell size, so the builders call it after StartGrid; a cell 38 wide for a node 76 wide
// gives 0.5.
void LinkBoard::ScaleFromNodeSize()
{
    // Without a node size (no table set up yet) the tiles are drawn unscaled.
    m_fScaleX = m_nNodeWidth > 0 ? static_cast<float>(m_nCellWidth) / static_cast<float>(m_nNodeWidth) : 1.0f;
    m_fScaleY = m_nNodeHeight > 0 ? static_cast<float>(m_nCellHeight) / static_cast<float>(m_nNodeHeight) : 1.0f;
}

bool LinkBoard::BuildFromTypes(int16_t node_class, int16_t rows, int16_t cols, int16_t num, const int16_t* types)
{
    if (!StartGrid(node_class, rows, cols))
        return false;
    m_fScaleX = 1.0f;
    m_fScaleY = 1.0f;
    if (types == nullptr)
        return true;
    int32_t count = NodeCount();
    if (num > 0 && num < count)
        count = num;
    for (int32_t i = 0; i < count; ++i) {
        CNode& node = *m_Nodes[static_cast<size_t>(i)];
        if (types[i] > 0)
            node.state = NodeNormal;
        node.type = types[i];
    }
    return true;
}

bool LinkBoard::BuildFromEntries(int16_t node_class, int16_t rows, int16_t cols, int16_t num, const NodeEntry* entries)
{
    if (!StartGrid(node_class, rows, cols))
        return false;
    ScaleFromNodeSize();
    if (entries == nullptr)
        return true;
    // When an index occurs twice, the later entry wins.
    for (int32_t i = 0; i < num; ++i) {
        const NodeEntry& e = entries[i];
        if (e.index == -1)
            continue;
        if (CNode* node = Node(e.index)) {
            node->state = NodeNormal;
            node->type = e.type;
        }
    }
    return true;
}

bool LinkBoard::BuildDemo(int16_t node_class, int16_t rows, int16_t cols)
{
    if (!StartGrid(node_class, rows, cols))
        return false;
    ScaleFromNodeSize();
    for (auto& node : m_Nodes) {
        node->state = NodeNormal;
        node->type = static_cast<int16_t>(std::rand() % 20);
    }
    return true;
}

// Works on the standing grid, so cell pointers and the serial stay valid. A named cell becomes a
// normal tile from any state, even NodeRemoving.
void LinkBoard::Arrange(int16_t num, const NodeEntry* entries)
{
    if (entries == nullptr)
        return;
    for (int32_t i = 0; i < num; ++i) {
        const NodeEntry& e = entries[i];
        if (e.index < 0)
            continue;
        if (CNode* node = Node(e.index)) {
            node->type = e.type;
            node->state = NodeNormal;
        }
    }
}

bool LinkBoard::ClearPair(const NodeEntry* start, const NodeEntry* end)
{
    if (start == nullptr || end == nullptr)
        return false;
    CNode* a = Node(start->index);
    CNode* b = Node(end->index);
    if (a == nullptr || b == nullptr)
        return false;
    // Only a pair in the same state is refused. With one tile removing and the other normal, both
    // end up empty and the answer is true.
    if ((a->state == NodeRemoving && b->state == NodeRemoving) || (a->state == NodeEmpty && b->state == NodeEmpty))
        return false;
    a->state = NodeEmpty;
    b->state = NodeEmpty;
    return true;
}

bool LinkBoard::MarkFriendPair(const NodeEntry* start, const NodeEntry* end)
{
    if (start == nullptr || end == nullptr)
        return false;
    CNode* a = Node(start->index);
    CNode* b = Node(end->index);
    if (a == nullptr || b == nullptr || a->state == NodeEmpty || b->state == NodeEmpty)
        return false;
    // A tile being removed stays out of play: marking it would make it clickable again.
    if (a->state == NodeRemoving || b->state == NodeRemoving)
        return false;
    a->state = NodeFriendHint;
    b->state = NodeFriendHint;
    return true;
}

void LinkBoard::StartOneHand()
{
    m_nSystemHintsUsed = 0;
    FreeGrid();
    ++m_uGridSerial;
}

void LinkBoard::FreeGrid()
{
    // StartGrid raises the serial as well, so one build moves it by two: it tells that the grid
    // changed, not how often.
    ++m_uGridSerial;  // whoever holds cell pointers learns that they are gone
    m_Nodes.clear();
    m_Nodes.shrink_to_fit();
}

void LinkBoard::Toggle(CNode& node)
{
    node.state = node.state == NodeSelected ? NodeNormal : NodeSelected;
}

CNode* LinkBoard::Node(int32_t index) const
{
    if (index < 0 || index >= NodeCount())
        return nullptr;
    return m_Nodes[static_cast<size_t>(index)].get();
}

CNode* LinkBoard::Node(int32_t row, int32_t col) const
{
    // The row and column counts outlive FreeGrid, so the range tests alone would pass on a freed
    // grid and index an empty array. The column needs its own test: with 12 columns, (0, 12) would
    // otherwise land on row 1, column 0.
    if (!HasGrid() || row < 0 || row >= m_nRows || col < 0 || col >= m_nCols)
        return nullptr;
    return m_Nodes[static_cast<size_t>(col + row * m_nCols)].get();
}

int16_t LinkBoard::IndexOf(const CNode* node) const
{
    if (node == nullptr)
        return -1;
    // Computed from the cell's own row and column without a lookup, so the cell must belong to
    // this board's current grid.
    return static_cast<int16_t>(node->col + node->row * m_nCols);
}

void LinkBoard::SetNodeState(int32_t index, int16_t state)
{
    if (CNode* n = Node(index))
        n->state = state;
}

void LinkBoard::SetNodeState(int32_t row, int32_t col, int16_t state)
{
    if (CNode* n = Node(row, col))
        n->state = state;
}

void LinkBoard::SetNodeType(int32_t index, int16_t type)
{
    if (CNode* n = Node(index))
        n->type = type;
}

void LinkBoard::SetNodeType(int32_t row, int32_t col, int16_t type)
{
    if (CNode* n = Node(row, col))
        n->type = type;
}

void LinkBoard::SetNodePosition(int32_t index, float x, float y)
{
    if (CNode* n = Node(index)) {
        n->x = x;
        n->y = y;
    }
}

void LinkBoard::SetNodePosition(int32_t row, int32_t col, float x, float y)
{
    if (CNode* n = Node(row, col)) {
        n->x = x;
        n->y = y;
    }
}

CNode* LinkBoard::NodeAt(int32_t px, int32_t py) const
{
    const float fx = static_cast<float>(px);
    const float fy = static_cast<float>(py);
    for (const auto& node : m_Nodes) {
        // A linked tile on its way out can no longer be picked.
        if (node->state == NodeEmpty || node->state == NodeRemoving)
            continue;
        // Both edges count as inside, so neighbours share a pixel line and the lower index wins if
        // both can be picked: with border 10 and cells 38 wide, x = 48 hits column 0. A tile moved
        // by SetNodePosition is hit at its new place.
        if (node->x <= fx && fx <= node->x + m_nCellWidth && node->y <= fy && fy <= node->y + m_nCellHeight)
            return node.get();
    }
    return nullptr;
}

int16_t LinkBoard::LeftNum() const
{
    int32_t n = 0;
    for (const auto& node : m_Nodes)
        if (node->state != NodeEmpty && node->state != NodeRemoving)
            ++n;
    // A full grid of 32768 tiles is one more than an int16_t holds and is reported as 32767.
    return static_cast<int16_t>(n > INT16_MAX ? INT16_MAX : n);
}
