// Interfaces of the platform's chat, person-list, ranking-list and show-board controls, as
// their callers use them: by position (slot 7 is the first operation after IDispatch).
// Addresses and handles travel pointer-sized. Slots the table never calls are kept as
// argument-less placeholders so that the positions after them stay right.
//
// The stand-ins of this module accept every call (S_OK); their real behaviour comes later.
#pragma once

#include <cstdint>
#include <string>

#include "platform/com/com.h"
#include "platform/controls/ptb_controls.h"

// The chat control ("Parlance.Parley").
struct IParley : IDispatch {
  static constexpr IID kIid = ptb_controls::kIidParley;
  virtual HRESULT Op7(LONG value) = 0;               // skin value 1
  virtual HRESULT Op8() = 0;
  virtual HRESULT Op9(LONG value) = 0;               // skin value 2
  virtual HRESULT Op10() = 0;
  // Shows one line: address of a ChatTextStyle, flag (1: to or from the local player),
  // address of the cp936 text.
  virtual HRESULT Op11(intptr_t style, LONG flag, intptr_t text) = 0;
  virtual HRESULT Op12() = 0;
  virtual HRESULT Op13(intptr_t handle) = 0;         // skin handle 2
  virtual HRESULT Op14(intptr_t handle) = 0;         // skin handle 3
  virtual HRESULT Op15(intptr_t handle) = 0;         // skin handle 4
  virtual HRESULT Op16(intptr_t handle) = 0;         // skin handle 1
  virtual HRESULT Op17(LONG value) = 0;              // from the table window's skin
  virtual HRESULT Op18() = 0;
  // An advert line with a link: style, link text, text (addresses).
  virtual HRESULT Op19(intptr_t style, intptr_t link, intptr_t text) = 0;
  virtual HRESULT Op20(intptr_t handle) = 0;         // skin handle 5
  virtual HRESULT Op21(LONG value) = 0;              // skin value 3
  virtual HRESULT Op22(intptr_t text) = 0;           // the target of the next line
  virtual HRESULT Op23() = 0;
  virtual HRESULT Op24() = 0;
  virtual HRESULT Op25() = 0;
  virtual HRESULT Op26() = 0;
  virtual HRESULT Op27() = 0;
  virtual HRESULT Op28() = 0;
  virtual HRESULT Op29(intptr_t handle) = 0;         // skin handle 6
  virtual HRESULT Op30() = 0;
  virtual HRESULT Op31() = 0;
  virtual HRESULT Op32() = 0;
  virtual HRESULT Op33(intptr_t handle) = 0;         // skin handle 7
  virtual HRESULT Op34(intptr_t handle) = 0;         // skin handle 8
  virtual HRESULT Op35() = 0;
  virtual HRESULT Op36() = 0;
  virtual HRESULT Op37() = 0;
  virtual HRESULT Op38() = 0;
  // An ActionChatLine (address), from the play table.
  virtual HRESULT Op39(intptr_t line) = 0;

 protected:
  ~IParley() = default;
};

// The person list ("Cohort.CohortPane"). Person records are read in place.
struct ICohortPane : IDispatch {
  static constexpr IID kIid = ptb_controls::kIidCohortPane;
  virtual HRESULT Op7(intptr_t imageList1, intptr_t imageList2) = 0;
  virtual HRESULT Op8(intptr_t person) = 0;          // add a person
  virtual HRESULT Op9(intptr_t value) = 0;           // 9 to 15: skin values
  virtual HRESULT Op10(intptr_t value) = 0;
  virtual HRESULT Op11(intptr_t value) = 0;
  virtual HRESULT Op12(intptr_t value) = 0;
  virtual HRESULT Op13(intptr_t value) = 0;
  virtual HRESULT Op14(intptr_t value) = 0;
  virtual HRESULT Op15(intptr_t value) = 0;
  virtual HRESULT Op16() = 0;                        // refresh
  virtual HRESULT Op17(intptr_t value) = 0;
  virtual HRESULT Op18(intptr_t command) = 0;        // add a menu command
  virtual HRESULT Op19() = 0;
  virtual HRESULT Op20() = 0;
  virtual HRESULT Op21(intptr_t person) = 0;         // the local person
  virtual HRESULT Op22(intptr_t instance) = 0;       // resource library
  virtual HRESULT Op23(intptr_t person) = 0;         // remove a person
  virtual HRESULT Op24(intptr_t column) = 0;         // add a column
  virtual HRESULT Op25() = 0;                        // before the columns
  virtual HRESULT Op26() = 0;
  virtual HRESULT Op27() = 0;
  virtual HRESULT Op28(intptr_t bitmap) = 0;
  virtual HRESULT Op29(intptr_t value1, intptr_t value2) = 0;
  virtual HRESULT Op30(intptr_t value) = 0;

 protected:
  ~ICohortPane() = default;
};

// A row of the ranking list. The list asks slot 1 for the text of each of its columns while the
// call that adds the row (slot 15) runs, and keeps copies: the row need not outlive that call.
struct CListItem {
  virtual ~CListItem() = default;
  virtual void GetText(std::string& out, short column) = 0;
};

// The ranking list ("Roster.RosterPane").
struct IRosterPane : IDispatch {
  static constexpr IID kIid = ptb_controls::kIidRosterPane;
  virtual HRESULT Op7() = 0;
  virtual HRESULT Op8() = 0;
  virtual HRESULT Op9() = 0;
  virtual HRESULT Op10() = 0;
  virtual HRESULT Op11(intptr_t mainWindow, LONG flag, LONG width, LONG height) = 0;  // set-up
  virtual HRESULT Op12(LONG a, LONG b, LONG c, LONG d) = 0;                           // set-up
  virtual HRESULT Op13(SHORT* width, SHORT* height) = 0;      // the list's size, written
  virtual HRESULT Op14(LONG width, intptr_t title) = 0;       // one column (cp936 title)
  virtual HRESULT Op15(intptr_t item) = 0;                    // one row: a CListItem
  virtual HRESULT Op16() = 0;                                 // remove all rows
  virtual HRESULT Op17() = 0;
  virtual HRESULT Op18(intptr_t fileInfo) = 0;                // row image
  virtual HRESULT Op19(intptr_t horizontal, intptr_t vertical) = 0;  // grid lines (FileInfo)
  virtual HRESULT Op20(intptr_t fileInfo) = 0;                // background

 protected:
  ~IRosterPane() = default;
};

// The show-board interface, served by the generic show board and by the avatar board
// control. The stock properties come first.
struct IShowBoard : IDispatch {
  static constexpr IID kIid = ptb_controls::kIidShowBoard;
  virtual HRESULT put_BackColor(OLE_COLOR color) = 0;
  virtual HRESULT get_BackColor(OLE_COLOR* color) = 0;
  virtual HRESULT put_ForeColor(OLE_COLOR color) = 0;
  virtual HRESULT get_ForeColor(OLE_COLOR* color) = 0;
  virtual HRESULT putref_Picture(IDispatch* picture) = 0;
  virtual HRESULT put_Picture(IDispatch* picture) = 0;
  virtual HRESULT get_Picture(IDispatch** picture) = 0;
  virtual HRESULT AddString(SHORT id, SHORT parentid, SHORT count, intptr_t str, SHORT ismulti, SHORT alignstyle,
                            SHORT isempty) = 0;
  virtual HRESULT Redraw() = 0;
  virtual HRESULT AddOneIcon(SHORT id, SHORT parentid, intptr_t icon, SHORT showwidth, SHORT showheight,
                             SHORT alignstyle, SHORT isempty) = 0;
  virtual HRESULT AddPoke(SHORT id, SHORT parentid, SHORT xinter, SHORT yinter, SHORT isvertical, SHORT alignstyle,
                          SHORT pokeSeparateType, SHORT isSeparate) = 0;
  virtual HRESULT AddOneRow(SHORT id, SHORT alignstyle, SHORT isempty) = 0;
  virtual HRESULT AddCards(SHORT id, SHORT count, intptr_t cards, SHORT issort) = 0;
  virtual HRESULT SetColor(LONG bk, LONG fore) = 0;
  virtual HRESULT InitScrollBar(intptr_t instance, intptr_t cardsBitmap) = 0;
  virtual HRESULT SetString(SHORT parentid, SHORT id, SHORT count, intptr_t str) = 0;
  virtual HRESULT SetIcon(SHORT parentid, SHORT id, intptr_t icon) = 0;
  virtual HRESULT DeleteAllCards(SHORT id) = 0;
  virtual HRESULT SetCardBitmap(intptr_t card, intptr_t back) = 0;
  virtual HRESULT SetRowHeight(SHORT height) = 0;
  virtual HRESULT SetTimerStyle(SHORT parentid, SHORT id, SHORT istimer) = 0;
  virtual HRESULT SetTimerOut(SHORT timer) = 0;
  virtual HRESULT SetAlign(SHORT parentid, SHORT id, SHORT alignstyle) = 0;
  virtual HRESULT Setup() = 0;
  virtual HRESULT AddCardsToOneRow(SHORT id, SHORT parentid, SHORT count, intptr_t cards, SHORT issort) = 0;
  virtual HRESULT DeleteAllCardsFromRow(SHORT id, SHORT parentid) = 0;
  virtual HRESULT SetTrump(SHORT trump, SHORT trumpcolor) = 0;
  virtual HRESULT DeleteCards(SHORT id, SHORT parentid, SHORT count, intptr_t cards) = 0;
  virtual HRESULT SetFocus(SHORT parentid, SHORT id, SHORT isfocus) = 0;
  virtual HRESULT SetBkBitmap(intptr_t bitmap) = 0;
  virtual HRESULT SetTextColor(SHORT parentid, SHORT id, LONG color) = 0;
  virtual HRESULT SetSmallCardBitmap(intptr_t card, intptr_t back) = 0;
  virtual HRESULT AddSmallPoke(SHORT id, SHORT parentid, SHORT xinter, SHORT yinter, SHORT isvertical,
                               SHORT alignstyle, SHORT pokeSeparateType, SHORT isSeparate) = 0;
  virtual HRESULT AddPoke_WithTop(SHORT id, SHORT parentid, SHORT xinter, SHORT yinter, SHORT isvertical,
                                  SHORT alignstyle, SHORT pokeSeparateType, SHORT isSeparate) = 0;
  virtual HRESULT AddString_WithTop(SHORT id, SHORT parentid, SHORT count, intptr_t str, SHORT ismulti,
                                    SHORT alignstyle, SHORT isempty) = 0;
  virtual HRESULT FocusMe(SHORT id, SHORT parentid, SHORT isfocus) = 0;

 protected:
  ~IShowBoard() = default;
};
