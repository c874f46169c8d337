#pragma once
// The dialog "服务器账套选择": server (with its history), port and profile,
// the profile names asked of the server as the list drops down.

#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class TqzProfileSelector;

// A combo box that says when its list is about to drop down.
class TqzPopupComboBox : public QComboBox
{
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override;

signals:
    void InitPopup();
};

class TfmProfileSelect : public QDialog
{
    Q_OBJECT
public:
    // The server box lists the configuration's server history; the port
    // box starts with "7333".
    explicit TfmProfileSelect(QWidget *parent = nullptr);

    // The selector's server, port and profile into the boxes.
    void SetProfileSelector(TqzProfileSelector *selector);
    // The server's profile names into the profile box, keeping the chosen
    // one when the server has it.
    void FillProfileList();

    QLabel *cxLabel1;
    QComboBox *edServer;
    QLineEdit *edPort;
    TqzPopupComboBox *cbProfiles;
    QPushButton *btnOk;
    QPushButton *btnCancel;

private:
    void cbProfilesPropertiesInitPopup();
    void btnOkClick();

    TqzProfileSelector *m_selector = nullptr;
};
