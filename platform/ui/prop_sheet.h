// Property sheets: a page list of icons and texts beside the pages, an
// optional page header, and OK / Cancel / Apply. Pages are built when first
// shown; OK and Apply apply the pages built so far, Cancel applies nothing.
#pragma once

#include <QIcon>

#include <vector>

#include "platform/ui/dialog.h"

class QLabel;
class QPainter;
class QListWidget;
class QPushButton;
class QStackedWidget;

namespace qv {

constexpr UINT ID_APPLY_NOW = 0x3021;
// Wizard buttons and results.
constexpr UINT ID_WIZBACK = 0x3023;
constexpr UINT ID_WIZNEXT = 0x3024;
constexpr UINT ID_WIZFINISH = 0x3025;  // also the sheet's result after Finish
constexpr DWORD PSWIZB_BACK = 0x1;
constexpr DWORD PSWIZB_NEXT = 0x2;
constexpr DWORD PSWIZB_FINISH = 0x4;
constexpr DWORD PSWIZB_DISABLEDFINISH = 0x8;

class CPropertySheet;

class CPropertyPage : public CDialog {
 public:
  explicit CPropertyPage(UINT idd) : CDialog(idd) {}

  // Built when it is first shown, embedded in the sheet.
  bool IsBuilt() const { return built_; }
  CPropertySheet* GetSheet() const { return sheet_; }
  // Takes the controls' values; false keeps the sheet open on this page.
  virtual BOOL OnApply() { return UpdateData(TRUE); }
  virtual BOOL OnSetActive() { return TRUE; }
  // Wizard steps: 0 goes on to the neighbouring page, -1 stays; Finish ends
  // the sheet when it returns true.
  virtual LRESULT OnWizardNext() { return 0; }
  virtual LRESULT OnWizardBack() { return 0; }
  virtual BOOL OnWizardFinish() { return TRUE; }
  // Enables or disables the sheet's Apply button.
  void SetModified(bool changed = true);

 protected:
  // Runs after OnInitDialog, once, when the page is built.
  virtual void OnPageBuilt() {}

 private:
  friend class CPropertySheet;
  bool Build(QWidget* host);
  CPropertySheet* sheet_ = nullptr;
  bool built_ = false;
};

class CPropertySheet : public CDialog {
 public:
  explicit CPropertySheet(const QString& captionKey, QWidget* parent = nullptr);
  ~CPropertySheet() override;

  // The sheet does not own the page; pages are shown in the order added.
  void AddPage(CPropertyPage* page, const QString& textKey, const QIcon& icon = QIcon());
  int GetPageCount() const { return static_cast<int>(pages_.size()); }
  CPropertyPage* GetPage(int index) const;
  int GetActiveIndex() const { return active_; }
  bool SetActivePage(int index);
  void SetNavigationWidth(int width) { navWidth_ = width; }
  void SetNavigationIconSize(int pixels) { navIcon_ = pixels; }
  // A header above the page with the page's icon and name; 0 hides it.
  void EnablePageHeader(int height) { headerHeight_ = height; }
  void SetStartPage(int index) { start_ = index; }
  // Wizard form (before the sheet is built): Back, Next or Finish, and
  // Cancel; the page list only shows where the user is.
  void SetWizardMode() { wizard_ = true; }
  bool IsWizardMode() const { return wizard_; }
  // PSWIZB_* flags: which of Back, Next and Finish are offered. Next and
  // Finish share a place; Finish shows when asked for (enabled or not).
  void SetWizardButtons(DWORD flags);
  DWORD GetWizardButtons() const { return wizButtons_; }
  // As the buttons do.
  void PressBack();
  void PressNext();
  void PressFinish();

  QIcon GetPageIcon(int index) const { return GetPage(index) ? pages_[index].icon : QIcon(); }
  QString GetPageTextKey(int index) const { return GetPage(index) ? pages_[index].textKey : QString(); }
  // Paints the header of the active page; false leaves it to the plain
  // header (the page's name).
  virtual bool OnDrawPageHeader(QPainter* painter, int page, const QRect& rect) {
    (void)painter;
    (void)page;
    (void)rect;
    return false;
  }

  bool ApplyBuiltPages();
  void EnableApply(bool on);
  bool IsApplyEnabled() const;

  void CreateControls() override;
  BOOL OnInitDialog() override;
  void OnOK() override;

 private:
  struct PageEntry {
    CPropertyPage* page;
    QString textKey;
    QIcon icon;
  };
  std::vector<PageEntry> pages_;
  QListWidget* nav_ = nullptr;
  QStackedWidget* stack_ = nullptr;
  QLabel* header_ = nullptr;
  QPushButton* apply_ = nullptr;
  int navWidth_ = 150;
  int navIcon_ = 32;
  int headerHeight_ = 0;
  int active_ = -1;
  int start_ = 0;
  bool wizard_ = false;
  DWORD wizButtons_ = PSWIZB_NEXT;
  QPushButton* back_ = nullptr;
  QPushButton* next_ = nullptr;
  QPushButton* finish_ = nullptr;
};

}  // namespace qv
