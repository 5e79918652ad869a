// A board control stand-in for the play table's tests: it answers every ILinkAgain call with
// S_OK and records the calls the tests look at, with copies of what the records held during
// the call.
#pragma once

#include <string>
#include <vector>

#include "board_control/link_interface.h"
#include "platform/com/com_object.h"

// The calls of interest all pass through Record, which adds one entry and reports success. The
// other methods leave no entry, so the list shows the recorded calls in their order but not
// everything the board was asked to do.
class FakeLinkBoard final : public platform::com::StackComObject<ILinkAgain> {
 public:
  // One recorded call. Fields that the method does not supply keep their empty or zero value:
  // Update leaves just its name, a picture call its name and path.
  struct Call {
    std::string name;
    std::string path;            // picture calls: the record's path
    std::vector<int16_t> cells;  // InitNodes: the cells read
    int rows = 0, cols = 0;
  };
  std::vector<Call> calls;

  // Returns the names in call order with repeats kept, so a test can compare a whole sequence in
  // one step.
  std::vector<std::string> Names() const {
    std::vector<std::string> n;
    for (const Call& c : calls) n.push_back(c.name);
    return n;
  }

  // ---- What the tests look at ----
  HRESULT InitTable(intptr_t, SHORT, SHORT, SHORT, SHORT rows, SHORT cols, SHORT, SHORT, SHORT) override {
    // Just the rows and columns are kept; the other arguments are discarded.
    return Record("InitTable", "", {}, rows, cols);
  }
  HRESULT InitNodes(SHORT, SHORT rows, SHORT cols, SHORT num, intptr_t nodes) override {
    // The address is read as num consecutive 16-bit cells: num = 3 copies 6 bytes. The buffer has
    // to hold that many, and num must not be negative. Copying during the call keeps the cells
    // available after the caller has reused or freed its buffer.
    const auto* p = reinterpret_cast<const int16_t*>(nodes);
    return Record("InitNodes", "", std::vector<int16_t>(p, p + num), rows, cols);
  }
  HRESULT Update() override { return Record("Update"); }
  // This and the other picture calls expect the address of a valid FileInfo. Its path is copied at
  // once, so the caller may change the record for the next picture.
  HRESULT AddLinkImage(intptr_t f) override { return Picture("AddLinkImage", f); }
  HRESULT InitClearImage(intptr_t f) override { return Picture("InitClearImage", f); }
  HRESULT InitLineImage(intptr_t f) override { return Picture("InitLineImage", f); }
  HRESULT InitScoreImage(intptr_t f) override { return Picture("InitScoreImage", f); }
  HRESULT InitBorderImage(intptr_t f) override { return Picture("InitBorderImage", f); }
  HRESULT InitSmallCardImage(intptr_t f) override { return Picture("InitSmallCardImage", f); }
  HRESULT SetBkColor(SHORT, SHORT, SHORT, SHORT) override { return Record("SetBkColor"); }

  // ---- The rest answers S_OK ----
  HRESULT GetTypeInfoCount(UINT* n) override { return *n = 0, S_OK; }
  // Access by name or dispatch id is refused with E_NOTIMPL, in line with the type information
  // count of 0 above. Callers have to use the interface's methods directly.
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }
  HRESULT put_BackColor(OLE_COLOR) override { return S_OK; }
  // This getter and the others that return S_OK below do not write to their output argument, so
  // the caller sees whatever its variable held before.
  HRESULT get_BackColor(OLE_COLOR*) override { return S_OK; }
  HRESULT put_ForeColor(OLE_COLOR) override { return S_OK; }
  HRESULT get_ForeColor(OLE_COLOR*) override { return S_OK; }
  HRESULT putref_Picture(IPictureDisp*) override { return S_OK; }
  HRESULT put_Picture(IPictureDisp*) override { return S_OK; }
  HRESULT get_Picture(IPictureDisp**) override { return S_OK; }
  HRESULT SetScale(SHORT, SHORT, SHORT) override { return S_OK; }
  HRESULT InitCardImage(intptr_t, intptr_t, intptr_t, intptr_t) override { return S_OK; }
  HRESULT ShowScore(SHORT, SHORT, SHORT, SHORT) override { return S_OK; }
  HRESULT InitCommNodes(SHORT, SHORT, SHORT, SHORT, intptr_t) override { return S_OK; }
  HRESULT InitNodes_OnDemo(SHORT, SHORT, SHORT, SHORT, intptr_t) override { return S_OK; }
  HRESULT SetPlayStyle(SHORT) override { return S_OK; }
  HRESULT ClearNodes(intptr_t, intptr_t) override { return S_OK; }
  HRESULT HelpByFriend(intptr_t, intptr_t) override { return S_OK; }
  HRESULT GetSystemHelpNum(SHORT*) override { return S_OK; }
  HRESULT ArrangeNodes(SHORT, intptr_t) override { return S_OK; }
  HRESULT StartOneHand() override { return S_OK; }
  HRESULT SetSystemHelpNum(SHORT) override { return S_OK; }
  HRESULT SystemHelp() override { return S_OK; }
  HRESULT GameOver() override { return S_OK; }
  HRESULT SetResourceDir(intptr_t) override { return S_OK; }
  HRESULT InitMouse(intptr_t) override { return S_OK; }
  HRESULT GetMatchNum(SHORT*) override { return S_OK; }
  HRESULT GetLeftNum(SHORT*) override { return S_OK; }
  HRESULT StartReloadLinkImage() override { return S_OK; }
  HRESULT ExitReloadLinkImage() override { return S_OK; }
  HRESULT EnableSound(SHORT) override { return S_OK; }
  HRESULT EnableCartoon(SHORT) override { return S_OK; }
  HRESULT StartMouse(SHORT) override { return S_OK; }
  HRESULT SetActive(SHORT) override { return S_OK; }
  HRESULT ReloadStyle() override { return S_OK; }

 private:
  // The strings and cells come in by value and are moved into the entry, so the record shares
  // nothing with the caller's data.
  HRESULT Record(std::string name, std::string path = {}, std::vector<int16_t> cells = {}, int rows = 0,
                 int cols = 0) {
    calls.push_back(Call{std::move(name), std::move(path), std::move(cells), rows, cols});
    return S_OK;
  }
  // Reads the path through the address without a null check; the path's characters are copied when
  // Record's string argument is built.
  HRESULT Picture(const char* name, intptr_t f) {
    return Record(name, reinterpret_cast<const FileInfo*>(f)->path);
  }
};
