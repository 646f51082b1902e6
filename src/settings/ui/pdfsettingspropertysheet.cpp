/*
 * Runs the settings pages as a modal sheet: a tab bar above a scrolling stack of page holders,
 * with OK and Cancel below. Each page in tab order gets one holder, one tab and one widget slot at
 * the same index. A page's widget is built the first time the page is entered in a showing and
 * deleted when the showing ends. Leaving a page stores its widget and may be refused. OK applies
 * every page entered during the showing and Cancel cancels each of them. The sheet either owns its
 * settings or uses settings that the caller keeps alive.
 */
#include "settings/ui/pdfsettingspropertysheet.h"

#include "controls/tabpagekeys.h"
#include "controls/windowfit.h"
#include "platform/messagebox.h"
#include "settings/ui/settingspagewidget.h"

#include <QDialogButtonBox>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace tamvero::settings::ui {

// Owns a PDFSettings built on the given store; it lives as long as the sheet.
CPDFSettingsPropertySheet::CPDFSettingsPropertySheet(platform::ProfileStore& store, QWidget* parent)
    : CPDFSettingsPropertySheet(std::make_unique<PDFSettings>(store), nullptr, parent)
{
}

// Borrows the caller's settings, which must outlive the sheet.
CPDFSettingsPropertySheet::CPDFSettingsPropertySheet(PDFSettings& settings, QWidget* parent)
    : CPDFSettingsPropertySheet(nullptr, &settings, parent)
{
}

// m_settings binds to the borrowed settings if given, otherwise to the owned ones. m_stack starts
// without a parent and is handed to the page area below.
CPDFSettingsPropertySheet::CPDFSettingsPropertySheet(std::unique_ptr<PDFSettings> own, PDFSettings* settings,
                                                     QWidget* parent)
    : QDialog(parent),
      m_ownSettings(std::move(own)),
      m_settings(settings ? *settings : *m_ownSettings),
      m_tabs(new QTabBar(this)),
      m_pageArea(new controls::ScrollingPageArea(this)),
      m_stack(new QStackedWidget),
      m_buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this))
{
    setWindowTitle(QStringLiteral("Settings"));
    setModal(true);

    m_tabs->setExpanding(false);
    m_tabs->setUsesScrollButtons(true);
    m_tabs->setDrawBase(true);
    // For each page: a tab, a holder with no margins, a null widget slot and an activation link.
    // Tab index, stack index, m_slots and m_widgets all share the same numbering.
    for (SettingsPage* page : m_settings.pagesInTabOrder()) {
        m_tabs->addTab(page->tabCaption());
        auto* holder = new QWidget(m_stack);
        auto* holderLayout = new QVBoxLayout(holder);
        holderLayout->setContentsMargins(0, 0, 0, 0);
        m_stack->addWidget(holder);
        m_slots.push_back(holder);
        m_widgets.push_back(nullptr);
        // A page model can ask to be brought to the front, for example when its own checks need
        // the user to act on it.
        connect(page, &SettingsPage::activationRequested, this,
                &CPDFSettingsPropertySheet::activatePage);
    }

    // A page taller or wider than the screen's room scrolls; the tabs and
    // the buttons stay in view.
    m_pageArea->setObjectName(QStringLiteral("PageArea"));
    m_pageArea->setWidget(m_stack);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->addWidget(m_tabs);
    layout->addWidget(m_pageArea, 1);
    layout->addSpacing(8);
    layout->addWidget(m_buttons);

    connect(m_tabs, &QTabBar::currentChanged, this, &CPDFSettingsPropertySheet::onTabChanged);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &CPDFSettingsPropertySheet::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &CPDFSettingsPropertySheet::reject);
    controls::installTabPageKeys(this, m_tabs);
}

CPDFSettingsPropertySheet::~CPDFSettingsPropertySheet()
{
    // The page widgets refer to the page models, which die after them.
    endShowing();
}

int CPDFSettingsPropertySheet::DoModal(QWidget* owner)
{
    // Reparents only when the owner differs; the window flags are passed again with Qt::Dialog so
    // the sheet stays a dialog window.
    if (owner != parentWidget())
        setParent(owner, windowFlags() | Qt::Dialog);
    // The Qt result is mapped to the platform's OK and cancel codes.
    return exec() == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL;
}

int CPDFSettingsPropertySheet::activeIndex() const
{
    return m_current;
}

SettingsPage* CPDFSettingsPropertySheet::activePage() const
{
    // at() throws for an index outside the pages, so this expects a valid m_current.
    return m_settings.pagesInTabOrder().at(size_t(m_current));
}

SettingsPageWidget* CPDFSettingsPropertySheet::pageWidget(int index) const
{
    // Null both for an index out of range and for a page not yet entered in this showing.
    if (index < 0 || size_t(index) >= m_widgets.size())
        return nullptr;
    return m_widgets[size_t(index)];
}

void CPDFSettingsPropertySheet::setVisible(bool visible)
{
    // The active page is made before the sheet is laid out and shown, so
    // that the sheet is sized and placed with it.
    if (visible && !m_showing)
        beginShowing();
    QDialog::setVisible(visible);
}

void CPDFSettingsPropertySheet::beginShowing()
{
    m_showing = true;
    // A new showing starts with no pages entered, so OK and Cancel reach only pages entered from
    // now on.
    m_shown.clear();
    for (SettingsPage* page : m_settings.pagesInTabOrder())
        page->setDialogOwner(this);
    // m_current may have been set by setActivePage or activatePage before showing, and the sheet
    // opens on that page.
    enterPage(m_current);
}

void CPDFSettingsPropertySheet::endShowing()
{
    // Only the widgets are deleted; the holders stay, and the next showing builds new widgets from
    // the models.
    for (size_t i = 0; i < m_widgets.size(); ++i) {
        delete m_widgets[i];
        m_widgets[i] = nullptr;
    }
    for (SettingsPage* page : m_settings.pagesInTabOrder())
        page->setDialogOwner(nullptr);
    m_shown.clear();
    m_showing = false;
}

void CPDFSettingsPropertySheet::enterPage(int index)
{
    m_current = index;
    {
        // Blocking stops onTabChanged from calling setActivePage again for a change made in code.
        const QSignalBlocker blocker(m_tabs);
        m_tabs->setCurrentIndex(index);
    }
    const size_t slot = size_t(index);
    // On first entry: record the page, let the model initialise, then build the widget and load it
    // from the model.
    if (!m_widgets[slot]) {
        SettingsPage* page = m_settings.pagesInTabOrder().at(slot);
        m_shown.insert(index);
        page->OnInitDialog();
        SettingsPageWidget* widget = createSettingsPageWidget(*page, m_slots[slot]);
        m_slots[slot]->layout()->addWidget(widget);
        m_widgets[slot] = widget;
        widget->loadFromModel();
        m_stack->setCurrentIndex(index);
        // Before the sheet is visible its layout sizes itself; once visible, only growing is
        // needed to fit a new page.
        if (isVisible())
            controls::growWindowToContents(this);  // a larger page than those shown so far
        return;
    }
    m_stack->setCurrentIndex(index);
}

bool CPDFSettingsPropertySheet::setActivePage(int index)
{
    if (index < 0 || size_t(index) >= m_widgets.size())
        return false;
    // Staying on the same tab neither stores nor reloads anything.
    if (index == m_current)
        return true;
    if (m_showing) {
        // On refusal the user has already moved the tab bar, so it is silently moved back to the
        // page being left.
        if (SettingsPageWidget* leaving = pageWidget(m_current); leaving && !leaving->storeToModel()) {
            const QSignalBlocker blocker(m_tabs);
            m_tabs->setCurrentIndex(m_current);
            return false;
        }
        enterPage(index);
    } else {
        // Before showing there are no widgets yet, so only the index and the tab change.
        m_current = index;
        const QSignalBlocker blocker(m_tabs);
        m_tabs->setCurrentIndex(index);
    }
    return true;
}

void CPDFSettingsPropertySheet::onTabChanged(int index)
{
    // The result is not used, because a refusal has already put the tab back.
    setActivePage(index);
}

void CPDFSettingsPropertySheet::activatePage(SettingsPage* page)
{
    const auto& pages = m_settings.pagesInTabOrder();
    const auto it = std::find(pages.begin(), pages.end(), page);
    // A page that is not part of this sheet is ignored.
    if (it == pages.end())
        return;
    const int index = int(it - pages.begin());
    // Enters the page directly, without storing the widget of the page being left.
    if (m_showing)
        enterPage(index);
    else
        m_current = index;
}

void CPDFSettingsPropertySheet::accept()
{
    if (m_showing) {
        // The visible page is stored first, so its latest edits reach its model before any page
        // applies.
        if (SettingsPageWidget* current = pageWidget(m_current); current && !current->storeToModel())
            return;
        // Apply in tab order; the first refusal keeps the sheet open there.
        for (const int index : m_shown) {
            if (!m_settings.pagesInTabOrder().at(size_t(index))->OnApply())
                return;
        }
    }
    QDialog::accept();
}

void CPDFSettingsPropertySheet::reject()
{
    if (m_showing) {
        // Only pages entered during this showing get OnCancel; the others were never initialised.
        for (const int index : m_shown)
            m_settings.pagesInTabOrder().at(size_t(index))->OnCancel();
    }
    QDialog::reject();
}

void CPDFSettingsPropertySheet::done(int result)
{
    // The widgets are deleted only after the base class has closed the dialog.
    QDialog::done(result);
    endShowing();
}

}  // namespace tamvero::settings::ui
