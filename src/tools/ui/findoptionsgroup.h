#pragma once
// The "Find Options" group shared by the document-info finder page and the
// "Search PDF" dialog: the field to look in, the text, and the two match
// switches, laid out on a grid that a user may extend (the finder adds
// "Look in subfolders" in row 2).

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLineEdit;
class QWidget;

namespace tamvero::tools::ui {

struct FindOptionsGroup {
    QGroupBox* group;
    QGridLayout* layout;
    QComboBox* field;
    QLineEdit* findText;
    QCheckBox* matchCase;
    QCheckBox* wholeWord;
};

// Makes the group as a child of `parent`; the controls are children of the
// group.
FindOptionsGroup makeFindOptionsGroup(QWidget* parent);

}  // namespace tamvero::tools::ui
