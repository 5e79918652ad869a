// The board model: one LinkBoard grid of CNode cells, the link rule and the path search.
//
// LinkBoard does board-only work. Everything that touches the control's state (input lock,
// selected index, rank banner, frames, animations, sounds) belongs to CGame, which holds the
// LinkBoard by value; board operations therefore answer what the control needs to know:
//
//   control method      board operation                       control does afterwards
//   InitTable           SetTableSize, SetBorder, SetNodeSize   -
//   InitNodes           BuildFromTypes                         -
//   InitCommNodes       BuildFromEntries                       -
//   InitNodes_OnDemo    BuildDemo                              -
//   ArrangeNodes        Arrange                                unlock input when num > 0
//   ClearNodes          ClearPair  -> true: cells changed      draw one frame
//   HelpByFriend        MarkFriendPair -> true: cells changed  draw one frame
//   StartOneHand        StartOneHand (frees grid, hints = 0)   unlock, clear selection, banner,
//                                                              drop animations
//   SystemHelp          SystemHint -> 1: a pair was marked     draw one frame
//   Get/SetSystemHelpNum SystemHintsUsed / SetSystemHintsUsed  -
//   GetMatchNum         MatchNum()                             -
//   GetLeftNum          LeftNum()                              -
//   click               NodeAt, Toggle, Link                   selection, sounds, LinkDone
//
// Every grid build and StartOneHand bumps GridSerial(), so a holder of cell pointers (a
// removal animation) can tell that the cells it names were freed.
//
// Cells are owned by the board; CNode has a virtual destructor and one virtual Draw, which
// CSmallNode overrides to draw from the small-tile sheet.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "board_control/board_records.h"

class CGame;

enum NodeState : int16_t {
    NodeEmpty = 1,       // no tile: passable, not drawn, never hit
    NodeNormal = 2,      // a tile at rest
    NodeSelected = 3,    // the tile the local player selected
    NodeFriendHint = 4,  // one of a pair suggested by a watcher
    NodeSystemHint = 5,  // one of a pair shown by the system hint
    NodeRemoving = 6,    // linked, removal animation running: drawn, passable, not counted
};

class CNode {
public:
    CNode() = default;
    CNode(const CNode&) = delete;
    CNode& operator=(const CNode&) = delete;
    virtual ~CNode();

    // Draws the cell into the scene (tile sheet, frame from type and state).
    virtual void Draw(CGame& scene);

    int32_t col = 0;
    int32_t row = 0;
    int16_t state = NodeEmpty;  // a NodeState value
    int16_t type = 0;           // tile type = position in the tile sheet
    float x = 0.0f;             // top-left pixel of the cell in the back buffer
    float y = 0.0f;
};

class CSmallNode : public CNode {
public:
    // Draws frame `type` of the small-tile sheet, whatever the state.
    void Draw(CGame& scene) override;
};

class LinkBoard;

// One piece of a drawn link line: a frame of the line sheet with its top-left corner.
struct LinePiece {
    int32_t frame = 0;
    float x = 0.0f;
    float y = 0.0f;
};

// One candidate link path. `first` is the tile with the smaller column (the smaller row for
// two tiles of one column), `second` the other, whichever was clicked first. `cells` holds the
// cell indexes between them in path order; the corner where two straight segments meet is
// recorded twice. `drawn` is left 0 by the search; the removal animation uses it.
//
// The line sheet holds ten frames: 0-3 half lines on the left, top, right and bottom side of a
// cell, 4 horizontal, 5 vertical, 6-9 corners joining left-top, top-right, right-bottom and
// bottom-left.
struct LinkPath {
    CNode* first = nullptr;
    CNode* second = nullptr;
    std::vector<int16_t> cells;
    int32_t drawn = 0;

    // The cells with repeated neighbours dropped (every cell once).
    std::vector<int16_t> DistinctCells() const;
    // Line-sheet frames for a path with cells, on a board of `cols` columns: one for the first
    // tile, one per distinct cell, one for the second tile. Empty without cells or tiles.
    void LineFrames(int32_t cols, std::vector<int32_t>& codes) const;
    // Where the line is drawn on `board`: nothing while drawn is 0; two half lines for
    // neighbouring tiles of one row or column; otherwise the frames of LineFrames at the first
    // tile, the cells and the second tile. Cells the board does not have are left out.
    void LinePieces(const LinkBoard& board, std::vector<LinePiece>& out) const;
    // Draws the pieces from the scene's line sheet, scaled from a line frame to a board cell.
    void DrawLine(CGame& scene) const;
};

using LinkPathList = std::vector<LinkPath>;

class LinkBoard {
public:
    // Largest number of cells a grid may have: every index must fit the 16-bit cell index.
    static constexpr int32_t kMaxCells = 32768;
    // Node class argument of the builders that makes CSmallNode cells.
    static constexpr int16_t kSmallNodeClass = 2;

    LinkBoard() = default;
    LinkBoard(const LinkBoard&) = delete;
    LinkBoard& operator=(const LinkBoard&) = delete;
    LinkBoard(LinkBoard&&) = default;
    LinkBoard& operator=(LinkBoard&&) = default;
    ~LinkBoard() = default;

    // --- set up by InitTable; the builders do not change these ---
    void SetTableSize(int32_t width, int32_t height) { m_nTableWidth = width; m_nTableHeight = height; }
    void SetBorder(int16_t border) { m_nBorder = border; }
    void SetNodeSize(int16_t width, int16_t height) { m_nNodeWidth = width; m_nNodeHeight = height; }

    // --- grid builders ---
    // Each frees the current grid first. A grid is built only when rows > 0, cols > 0 and
    // rows * cols <= kMaxCells; otherwise the board is left without a grid (rows = cols = 0)
    // and false is answered. Cells are CSmallNode when node_class is 2, CNode otherwise.

    // Types, one per cell in index order: a type > 0 makes a tile, any other value leaves the
    // cell empty (the type is stored either way). When num > 0 at most num values are read and
    // the cells past them stay empty with type 0; otherwise rows * cols values are read.
    // types == nullptr reads nothing. Scale = 1.
    bool BuildFromTypes(int16_t node_class, int16_t rows, int16_t cols, int16_t num, const int16_t* types);
    // num entries (none when num <= 0 or entries == nullptr); an entry whose index is -1 or
    // outside the grid is skipped. Scale = cell size / node size.
    bool BuildFromEntries(int16_t node_class, int16_t rows, int16_t cols, int16_t num, const NodeEntry* entries);
    // Every cell a tile of type rand() % 20. Scale as for entries.
    bool BuildDemo(int16_t node_class, int16_t rows, int16_t cols);

    // --- changes in place ---
    // Each entry with an index inside the grid gets the entry's type and state NodeNormal;
    // other cells, the selection and the hints used are left alone.
    void Arrange(int16_t num, const NodeEntry* entries);
    // Both cells become empty unless both are removing or both are empty already (a pair whose
    // removal animation runs is left to the animation). true when cells changed.
    bool ClearPair(const NodeEntry* start, const NodeEntry* end);
    // Both cells become friend-marked when both exist and neither is empty. true when changed.
    bool MarkFriendPair(const NodeEntry* start, const NodeEntry* end);
    // Frees every cell (rows and cols keep their values) and sets the hints used to 0.
    void StartOneHand();
    // Frees every cell and the array; rows and cols keep their values.
    void FreeGrid();

    // Selection toggle: a selected cell becomes normal, any other cell selected.
    static void Toggle(CNode& node);

    // --- cells ---
    bool HasGrid() const { return !m_Nodes.empty(); }
    int32_t NodeCount() const { return static_cast<int32_t>(m_Nodes.size()); }
    // nullptr outside the grid or without a grid.
    CNode* Node(int32_t index) const;
    CNode* Node(int32_t row, int32_t col) const;
    // Index of a cell of this board, -1 for nullptr.
    int16_t IndexOf(const CNode* node) const;
    // Setters ignore a position outside the grid.
    void SetNodeState(int32_t index, int16_t state);
    void SetNodeState(int32_t row, int32_t col, int16_t state);
    void SetNodeType(int32_t index, int16_t type);
    void SetNodeType(int32_t row, int32_t col, int16_t type);
    void SetNodePosition(int32_t index, float x, float y);
    void SetNodePosition(int32_t row, int32_t col, float x, float y);

    // The first cell, in index order, that is neither empty nor being removed and whose
    // rectangle [x, x + cell width] x [y, y + cell height] holds the point; nullptr if none.
    CNode* NodeAt(int32_t px, int32_t py) const;

    // --- link rule and path search ---
    // Same type and at least one path of at most two turns through passable cells.
    bool CanLink(const CNode* p, const CNode* q) const;
    // Same type, then the shortest candidate (the first of equally short ones) into path.
    bool Link(CNode* p, CNode* q, LinkPath& path) const;
    // Ordered linkable pairs among cells neither empty nor removing; the list receives one
    // LinkPath {cell i, cell j} without cells per pair. 0 without a grid.
    int16_t MatchNum(LinkPathList& pairs) const;
    // The same count without building the list.
    int16_t MatchNum() const;
    // Cells neither empty nor removing; 0 without a grid.
    int16_t LeftNum() const;
    // Marks the first linkable pair of normal tiles as system-hinted and counts the hint: 1.
    // 0 without a grid, when two cells are hint-marked already, or when no pair links.
    int SystemHint();

    // The four searchers: each adds at most one candidate for direction dir (0 left, 1 up,
    // 2 right, 3 down) to list, except neighbouring tiles, for which every direction adds one
    // candidate without cells.
    void SearchRow(int dir, CNode* p, CNode* q, LinkPathList& list) const;
    void SearchColumn(int dir, CNode* p, CNode* q, LinkPathList& list) const;
    void SearchFalling(int dir, CNode* p, CNode* q, LinkPathList& list) const;
    void SearchRising(int dir, CNode* p, CNode* q, LinkPathList& list) const;

    // Missing, empty or removing cell inside the grid.
    bool Passable(int32_t row, int32_t col) const;

    // --- fields ---
    int16_t Border() const { return m_nBorder; }
    int16_t Rows() const { return m_nRows; }
    int16_t Cols() const { return m_nCols; }
    int16_t NodeWidth() const { return m_nNodeWidth; }
    int16_t NodeHeight() const { return m_nNodeHeight; }
    int16_t CellWidth() const { return m_nCellWidth; }
    int16_t CellHeight() const { return m_nCellHeight; }
    int16_t SystemHintsUsed() const { return m_nSystemHintsUsed; }
    void SetSystemHintsUsed(int16_t n) { m_nSystemHintsUsed = n; }
    int32_t TableWidth() const { return m_nTableWidth; }
    int32_t TableHeight() const { return m_nTableHeight; }
    float ScaleX() const { return m_fScaleX; }
    float ScaleY() const { return m_fScaleY; }
    uint32_t GridSerial() const { return m_uGridSerial; }

private:
    bool StartGrid(int16_t node_class, int16_t rows, int16_t cols);
    void ScaleFromNodeSize();

    int16_t m_nBorder = 0;
    [[maybe_unused]] int16_t m_nReserved = 0;  // always 0, never read
    int16_t m_nRows = 0;
    int16_t m_nCols = 0;
    int16_t m_nNodeWidth = 0;
    int16_t m_nNodeHeight = 0;
    int16_t m_nCellWidth = 0;
    int16_t m_nCellHeight = 0;
    int16_t m_nSystemHintsUsed = 0;
    int32_t m_nTableWidth = 400;
    int32_t m_nTableHeight = 500;
    std::vector<std::unique_ptr<CNode>> m_Nodes;
    float m_fScaleX = 1.0f;
    float m_fScaleY = 1.0f;
    uint32_t m_uGridSerial = 0;
};
