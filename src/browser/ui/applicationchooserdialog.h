#pragma once
// "Open With" > "Other Application...": picks any of the desktop's
// applications for files whose type lists none, or not the wanted one. A
// search field narrows the list by name; double-clicking a row or OK
// chooses it.
#include <QDialog>
#include <QIcon>

#include <optional>
#include <vector>

#include "browser/desktopapplications.h"

class QDialogButtonBox;
class QLineEdit;
class QListWidget;

namespace tamvero::browser {

// The icon of a desktop entry's Icon value: a theme name or an absolute path.
QIcon applicationIcon(const QString& iconName);

class CApplicationChooserDialog : public QDialog {
    Q_OBJECT
public:
    // `fileName` is what the dialog names in its prompt (one file's name, or
    // a count of files).
    CApplicationChooserDialog(std::vector<DesktopApplication> applications, const QString& fileName,
                              QWidget* parent = nullptr);

    // The application chosen with OK, or nothing.
    std::optional<DesktopApplication> chosenApplication() const;

    QLineEdit* searchField() const { return m_search; }
    QListWidget* applicationList() const { return m_list; }

private:
    void applySearch(const QString& text);
    void updateButtons();

    std::vector<DesktopApplication> m_applications;
    QLineEdit* m_search;
    QListWidget* m_list;
    QDialogButtonBox* m_buttons;
};

}  // namespace tamvero::browser
