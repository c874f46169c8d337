#pragma once
// The dialog "单据导入设置" of a bill import: the sheet to read (ordinary
// workbooks), each source column paired with a line field and marked for
// import, and for ordinary workbooks how goods are matched and whether
// missing goods are created. OK turns the grid into the import's items
// after checking them; every refusal shows its box and keeps the dialog.

#include <QtWidgets/QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QWidget;
class TqzBillImport;
class TqzBillImportDataObject;
class TcxXlsWorkbook;

class TfmImportMapping : public QDialog
{
    Q_OBJECT
public:
    // The grid's columns.
    enum Column { cvMappingSourceCaption, cvMappingSourceField, cvMappingDestCaption, cvMappingDestField,
                  cvMappingImportIt, cvMappingCell, cvMappingIsGoodsField, ColumnCount };

    explicit TfmImportMapping(QWidget *parent = nullptr);
    ~TfmImportMapping() override;

    // Shows the dialog for the import; true on OK.
    static bool Run(TqzBillImport *import);

    void SetImportObject(TqzBillImport *import) { m_import = import; }
    TqzBillImport *ImportObject() const { return m_import; }
    TqzBillImportDataObject *GetImportDataObject() const;
    QString GetFileName() const;
    TcxXlsWorkbook *GetWorkbook() const;

    void InitForm();
    void FillFields();
    void FillDestFields();
    void AutoMap();
    // Raises the silent abort after a refusal's box.
    void CreateItemMapping();

    int RowCount() const;
    QString ValueAsString(int row, int column) const;
    int ValueAsInteger(int row, int column) const;
    bool ValueAsBoolean(int row, int column) const;
    // The user's choices, as the controls take them.
    void ChooseDestination(int row, const QString &caption);
    void SetImportIt(int row, bool on);
    void ChooseSheet(const QString &name);

    QComboBox *cbSheets = nullptr;
    QCheckBox *cbxImportBaseInfo = nullptr;
    QComboBox *cbMatchType = nullptr;
    QComboBox *lcbTargetClassId = nullptr;
    QComboBox *edCostMethod = nullptr;
    QWidget *plOptions = nullptr;
    QWidget *plBaseInfo = nullptr;
    QLabel *lbImportFileName = nullptr;
    QLabel *lbBillType = nullptr;
    QLabel *lbBillCode = nullptr;
    QTableWidget *cvMapping = nullptr;
    QPushButton *btnAutoMap = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;

public slots:
    void btnAutoMapClick();
    // Checks and closes with OK; a refusal keeps the dialog open.
    void btnOkClick();
    void cbSheetsPropertiesChange();
    void cbxImportBaseInfoPropertiesChange();

private:
    void setDestination(int row, int index);
    void setBool(int row, int column, bool on);
    QStringList m_destCaptions;
    QStringList m_destFields;
    TqzBillImport *m_import = nullptr;
    bool m_filling = false;
};
