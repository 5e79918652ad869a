#include "platform/controls/standin_controls.h"

#include "platform/controls/control_base.h"
#include "platform/controls/outside_controls.h"

namespace ptb_controls {

namespace {

// Every dispatch id is accepted and answers nothing.
#define PTB_ACCEPT_INVOKE                                                                             \
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) override { \
    if (result) VariantInit(result);                                                                  \
    return S_OK;                                                                                      \
  }

class Parley final : public ControlObject<IParley> {
 public:
  Parley() : ControlObject<IParley>(true) {}
  PTB_ACCEPT_INVOKE
  HRESULT Op7(LONG) override { return S_OK; }
  HRESULT Op8() override { return S_OK; }
  HRESULT Op9(LONG) override { return S_OK; }
  HRESULT Op10() override { return S_OK; }
  HRESULT Op11(intptr_t, LONG, intptr_t) override { return S_OK; }
  HRESULT Op12() override { return S_OK; }
  HRESULT Op13(intptr_t) override { return S_OK; }
  HRESULT Op14(intptr_t) override { return S_OK; }
  HRESULT Op15(intptr_t) override { return S_OK; }
  HRESULT Op16(intptr_t) override { return S_OK; }
  HRESULT Op17(LONG) override { return S_OK; }
  HRESULT Op18() override { return S_OK; }
  HRESULT Op19(intptr_t, intptr_t, intptr_t) override { return S_OK; }
  HRESULT Op20(intptr_t) override { return S_OK; }
  HRESULT Op21(LONG) override { return S_OK; }
  HRESULT Op22(intptr_t) override { return S_OK; }
  HRESULT Op23() override { return S_OK; }
  HRESULT Op24() override { return S_OK; }
  HRESULT Op25() override { return S_OK; }
  HRESULT Op26() override { return S_OK; }
  HRESULT Op27() override { return S_OK; }
  HRESULT Op28() override { return S_OK; }
  HRESULT Op29(intptr_t) override { return S_OK; }
  HRESULT Op30() override { return S_OK; }
  HRESULT Op31() override { return S_OK; }
  HRESULT Op32() override { return S_OK; }
  HRESULT Op33(intptr_t) override { return S_OK; }
  HRESULT Op34(intptr_t) override { return S_OK; }
  HRESULT Op35() override { return S_OK; }
  HRESULT Op36() override { return S_OK; }
  HRESULT Op37() override { return S_OK; }
  HRESULT Op38() override { return S_OK; }
  HRESULT Op39(intptr_t) override { return S_OK; }

 protected:
  const char* WindowName() const override { return "Parlance.Parley"; }
};

class CohortPane final : public ControlObject<ICohortPane> {
 public:
  CohortPane() : ControlObject<ICohortPane>(true) {}
  PTB_ACCEPT_INVOKE
  HRESULT Op7(intptr_t, intptr_t) override { return S_OK; }
  HRESULT Op8(intptr_t) override { return S_OK; }
  HRESULT Op9(intptr_t) override { return S_OK; }
  HRESULT Op10(intptr_t) override { return S_OK; }
  HRESULT Op11(intptr_t) override { return S_OK; }
  HRESULT Op12(intptr_t) override { return S_OK; }
  HRESULT Op13(intptr_t) override { return S_OK; }
  HRESULT Op14(intptr_t) override { return S_OK; }
  HRESULT Op15(intptr_t) override { return S_OK; }
  HRESULT Op16() override { return S_OK; }
  HRESULT Op17(intptr_t) override { return S_OK; }
  HRESULT Op18(intptr_t) override { return S_OK; }
  HRESULT Op19() override { return S_OK; }
  HRESULT Op20() override { return S_OK; }
  HRESULT Op21(intptr_t) override { return S_OK; }
  HRESULT Op22(intptr_t) override { return S_OK; }
  HRESULT Op23(intptr_t) override { return S_OK; }
  HRESULT Op24(intptr_t) override { return S_OK; }
  HRESULT Op25() override { return S_OK; }
  HRESULT Op26() override { return S_OK; }
  HRESULT Op27() override { return S_OK; }
  HRESULT Op28(intptr_t) override { return S_OK; }
  HRESULT Op29(intptr_t, intptr_t) override { return S_OK; }
  HRESULT Op30(intptr_t) override { return S_OK; }

 protected:
  const char* WindowName() const override { return "Cohort.CohortPane"; }
};

class RosterPane final : public ControlObject<IRosterPane> {
 public:
  RosterPane() : ControlObject<IRosterPane>(true) {}
  PTB_ACCEPT_INVOKE
  HRESULT Op7() override { return S_OK; }
  HRESULT Op8() override { return S_OK; }
  HRESULT Op9() override { return S_OK; }
  HRESULT Op10() override { return S_OK; }
  HRESULT Op11(intptr_t, LONG, LONG width, LONG height) override {
    m_width = static_cast<SHORT>(width);
    m_height = static_cast<SHORT>(height);
    return S_OK;
  }
  HRESULT Op12(LONG, LONG, LONG, LONG) override { return S_OK; }
  // The size it was set up with, so that the table can place it.
  HRESULT Op13(SHORT* width, SHORT* height) override {
    if (width) *width = m_width;
    if (height) *height = m_height;
    return S_OK;
  }
  HRESULT Op14(LONG, intptr_t) override { return S_OK; }
  HRESULT Op15(intptr_t) override { return S_OK; }
  HRESULT Op16() override { return S_OK; }
  HRESULT Op17() override { return S_OK; }
  HRESULT Op18(intptr_t) override { return S_OK; }
  HRESULT Op19(intptr_t, intptr_t) override { return S_OK; }
  HRESULT Op20(intptr_t) override { return S_OK; }

 protected:
  const char* WindowName() const override { return "Roster.RosterPane"; }

 private:
  SHORT m_width = 0;
  SHORT m_height = 0;
};

class Vitrine final : public ControlObject<IShowBoard> {
 public:
  Vitrine() : ControlObject<IShowBoard>(true) {}
  PTB_ACCEPT_INVOKE
  HRESULT put_BackColor(OLE_COLOR c) override {
    m_back = c;
    return S_OK;
  }
  HRESULT get_BackColor(OLE_COLOR* c) override {
    if (!c) return E_POINTER;
    *c = m_back;
    return S_OK;
  }
  HRESULT put_ForeColor(OLE_COLOR c) override {
    m_fore = c;
    return S_OK;
  }
  HRESULT get_ForeColor(OLE_COLOR* c) override {
    if (!c) return E_POINTER;
    *c = m_fore;
    return S_OK;
  }
  HRESULT putref_Picture(IDispatch*) override { return S_OK; }
  HRESULT put_Picture(IDispatch*) override { return S_OK; }
  HRESULT get_Picture(IDispatch** p) override {
    if (!p) return E_POINTER;
    *p = nullptr;
    return S_OK;
  }
  HRESULT AddString(SHORT, SHORT, SHORT, intptr_t, SHORT, SHORT, SHORT) override { return S_OK; }
  HRESULT Redraw() override { return S_OK; }
  HRESULT AddOneIcon(SHORT, SHORT, intptr_t, SHORT, SHORT, SHORT, SHORT) override { return S_OK; }
  HRESULT AddPoke(SHORT, SHORT, SHORT, SHORT, SHORT, SHORT, SHORT, SHORT) override { return S_OK; }
  HRESULT AddOneRow(SHORT, SHORT, SHORT) override { return S_OK; }
  HRESULT AddCards(SHORT, SHORT, intptr_t, SHORT) override { return S_OK; }
  HRESULT SetColor(LONG, LONG) override { return S_OK; }
  HRESULT InitScrollBar(intptr_t, intptr_t) override { return S_OK; }
  HRESULT SetString(SHORT, SHORT, SHORT, intptr_t) override { return S_OK; }
  HRESULT SetIcon(SHORT, SHORT, intptr_t) override { return S_OK; }
  HRESULT DeleteAllCards(SHORT) override { return S_OK; }
  HRESULT SetCardBitmap(intptr_t, intptr_t) override { return S_OK; }
  HRESULT SetRowHeight(SHORT) override { return S_OK; }
  HRESULT SetTimerStyle(SHORT, SHORT, SHORT) override { return S_OK; }
  HRESULT SetTimerOut(SHORT) override { return S_OK; }
  HRESULT SetAlign(SHORT, SHORT, SHORT) override { return S_OK; }
  HRESULT Setup() override { return S_OK; }
  HRESULT AddCardsToOneRow(SHORT, SHORT, SHORT, intptr_t, SHORT) override { return S_OK; }
  HRESULT DeleteAllCardsFromRow(SHORT, SHORT) override { return S_OK; }
  HRESULT SetTrump(SHORT, SHORT) override { return S_OK; }
  HRESULT DeleteCards(SHORT, SHORT, SHORT, intptr_t) override { return S_OK; }
  HRESULT SetFocus(SHORT, SHORT, SHORT) override { return S_OK; }
  HRESULT SetBkBitmap(intptr_t) override { return S_OK; }
  HRESULT SetTextColor(SHORT, SHORT, LONG) override { return S_OK; }
  HRESULT SetSmallCardBitmap(intptr_t, intptr_t) override { return S_OK; }
  HRESULT AddSmallPoke(SHORT, SHORT, SHORT, SHORT, SHORT, SHORT, SHORT, SHORT) override { return S_OK; }
  HRESULT AddPoke_WithTop(SHORT, SHORT, SHORT, SHORT, SHORT, SHORT, SHORT, SHORT) override { return S_OK; }
  HRESULT AddString_WithTop(SHORT, SHORT, SHORT, intptr_t, SHORT, SHORT, SHORT) override { return S_OK; }
  HRESULT FocusMe(SHORT, SHORT, SHORT) override { return S_OK; }

 protected:
  const char* WindowName() const override { return "Vitrine.Vitrine"; }

 private:
  OLE_COLOR m_back = 0;
  OLE_COLOR m_fore = 0;
};

}  // namespace

HRESULT CreateParley(IUnknown* o, REFIID r, void** p) { return CreateControlInstance<Parley>(o, r, p); }
HRESULT CreateCohortPane(IUnknown* o, REFIID r, void** p) { return CreateControlInstance<CohortPane>(o, r, p); }
HRESULT CreateRosterPane(IUnknown* o, REFIID r, void** p) { return CreateControlInstance<RosterPane>(o, r, p); }
HRESULT CreateVitrine(IUnknown* o, REFIID r, void** p) { return CreateControlInstance<Vitrine>(o, r, p); }

}  // namespace ptb_controls
