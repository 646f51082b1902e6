/*
 * Builds the tools window and manages its topmost state. Everything but the window frame sits in
 * m_content, so a hold can disable all input with one call. m_alwaysOnTop is the user's switch,
 * and isTopmost is the window's state now; the two differ while a tool dialog holds the sheet.
 * m_holds counts nested holds, and only the first hold and the last release change enabling and
 * the topmost flag.
 */
#include "tools/ui/pdftoolspropertysheet.h"

#include "controls/tabpagekeys.h"
#include "tools/ui/docinfofinderpageslot.h"
#include "tools/ui/findercaption.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tamvero::tools::ui {

CPDFToolsPropertySheet::CPDFToolsPropertySheet(platform::ProfileStore& profile)
    : QWidget(nullptr, Qt::Window),
      m_profile(profile)
{
    setObjectName(QStringLiteral("PDFToolsPropertySheet"));
    setWindowTitle(QStringLiteral("PDF Tools (Tamvero PDF Manager)"));

    m_content = new QWidget(this);
    m_tabs = new QTabWidget(m_content);
    m_tabs->setObjectName(QStringLiteral("ToolTabs"));
    m_merger = new CPDFToolsPDFFileMergerPropertyPage(m_tabs);
    m_splitter = new CPDFToolsPDFFileSplitterPropertyPage(m_tabs);
    m_extractor = new CPDFToolsPDFPageExtractorPropertyPage(m_tabs);
    m_remover = new CPDFToolsPDFPageRemoverPropertyPage(m_tabs);
    // Each tool page gets the sheet before it is added, so the tab order is the order of
    // toolPages.
    for (ToolPropertyPage* page : toolPages()) {
        page->setSheet(this);
        m_tabs->addTab(page, page->windowTitle());
    }
    // The finder page is added after the loop and is not in toolPages, so it gets neither the
    // sheet pointer nor the job preparer.
    m_finder = createDocInfoFinderPage(*this, m_tabs);
    m_tabs->addTab(m_finder, finderCaption());

    m_alwaysOnTopCheck = new QCheckBox(QStringLiteral("Always on top"), m_content);
    m_alwaysOnTopCheck->setObjectName(QStringLiteral("AlwaysOnTopCheck"));
    connect(m_alwaysOnTopCheck, &QCheckBox::clicked, this, &CPDFToolsPropertySheet::OnAlwaysOnTopClicked);
    m_ok = new QPushButton(QStringLiteral("OK"), m_content);
    m_ok->setObjectName(QStringLiteral("OkButton"));
    // OK is not auto-default; keyPressEvent also swallows Enter, so only a click presses it.
    m_ok->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, &QWidget::hide);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_alwaysOnTopCheck);
    bottom->addStretch();
    bottom->addWidget(m_ok);
    auto* contentLayout = new QVBoxLayout(m_content);
    contentLayout->addWidget(m_tabs, 1);
    contentLayout->addLayout(bottom);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_content);
    controls::installTabPageKeys(this, m_tabs->tabBar());
}

CPDFToolsPropertySheet::~CPDFToolsPropertySheet() = default;

std::vector<ToolPropertyPage*> CPDFToolsPropertySheet::toolPages() const
{
    return {m_merger, m_splitter, m_extractor, m_remover};
}

void CPDFToolsPropertySheet::setJobInputPreparer(const std::function<void(engine::ToolJobInput&)>& prepare)
{
    for (ToolPropertyPage* page : toolPages())
        page->setJobInputPreparer(prepare);
}

// ------------------------------------------------------------------ profile

QString CPDFToolsPropertySheet::valueName() const { return m_prefix + QStringLiteral("_AlwaysOnTop"); }

void CPDFToolsPropertySheet::SetProfileSection(const QString& section, const QString& prefix)
{
    if (section.isEmpty())
        return;
    m_section = section;
    m_prefix = prefix;
    // Any nonzero stored value turns the switch on.
    m_alwaysOnTop = m_profile.getProfileInt(m_section, valueName(), 0) != 0;
    m_alwaysOnTopCheck->setChecked(m_alwaysOnTop);
    // A held sheet stays out of the topmost band; the last releaseAfterToolDialog applies the
    // loaded switch.
    if (m_holds == 0)
        setTopmost(m_alwaysOnTop);
}

void CPDFToolsPropertySheet::SaveToolsSheetState()
{
    if (m_section.isEmpty())
        return;
    m_profile.writeProfileInt(m_section, valueName(), m_alwaysOnTop ? 1 : 0);
}

void CPDFToolsPropertySheet::OnAlwaysOnTopClicked(bool checked)
{
    m_alwaysOnTop = checked;
    SaveToolsSheetState();  // kept at once, as every other setting is
    if (m_holds == 0)
        setTopmost(m_alwaysOnTop);
}

// ------------------------------------------------------------------ pages

void CPDFToolsPropertySheet::SetActivePage(int page)
{
    // An index outside the tabs, such as 5 with five tabs, leaves the current tab as it is.
    if (page >= 0 && page < m_tabs->count())
        m_tabs->setCurrentIndex(page);
}

int CPDFToolsPropertySheet::GetActiveIndex() const { return m_tabs->currentIndex(); }

void CPDFToolsPropertySheet::showPage(int page)
{
    // A minimised window must be restored with showNormal; show alone would leave it minimised.
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
    SetActivePage(page);
}

// ------------------------------------------------------------------ topmost and holding

bool CPDFToolsPropertySheet::isTopmost() const { return windowFlags().testFlag(Qt::WindowStaysOnTopHint); }

void CPDFToolsPropertySheet::setTopmost(bool on)
{
    // An unchanged flag returns early, avoiding the hide and show that setWindowFlag causes.
    if (isTopmost() == on)
        return;
    // Changing a window's flags hides it; a shown sheet is shown again.
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (visible)
        show();
}

void CPDFToolsPropertySheet::holdForToolDialog()
{
    // Only the first hold works: m_holds going 0 to 1 disables the content, 1 to 2 returns at
    // once.
    if (m_holds++ > 0)
        return;
    m_content->setEnabled(false);
    if (m_alwaysOnTop)
        setTopmost(false);
}

void CPDFToolsPropertySheet::releaseAfterToolDialog()
{
    // A release without a hold is ignored, so m_holds never drops below zero; only the release
    // that reaches 0 restores the sheet.
    if (m_holds == 0 || --m_holds > 0)
        return;
    if (m_alwaysOnTop)
        setTopmost(true);
    m_content->setEnabled(true);
}

// ------------------------------------------------------------------ closing

void CPDFToolsPropertySheet::closeEvent(QCloseEvent* event)
{
    // The sheet is never destroyed by closing; it only hides. While a tool
    // dialog holds it, it stays, so that the dialog's owner does not vanish.
    event->ignore();
    if (m_holds == 0)
        hide();
}

void CPDFToolsPropertySheet::keyPressEvent(QKeyEvent* event)
{
    // Only Esc without modifiers hides. It is accepted even while held, so it goes no further.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (m_holds == 0)
            hide();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();  // Enter presses nothing here
        return;
    }
    // Other keys get the default QWidget handling.
    QWidget::keyPressEvent(event);
}

}  // namespace tamvero::tools::ui
