#pragma once
// The machinery of the modal window in which one base-information record is
// created or changed:
// - TqzBaseInfoEditor drives the edit window (load, new, previous, next,
//   copy, paste, check, save, cancel) and holds the server's editing mark
//   on the record while it is shown; a record another user holds stays
//   read-only, with that user's name in LockedUser;
// - BaseInfoEditorFactory() maps each kind of base information to the
//   editor class a plug-in module registered for it (the first stays);
// - TqzBaseInfoValidator refuses a save when chosen money values of the
//   record were changed by someone else since it was loaded;
// - TqzBaseInfoCopy copies the values of one record and pastes them into
//   another.
//
// An editor class is made in two steps, so that its virtual operations
// (the edit window's class above all) count: the constructor, then
// Initialize. EditorClassOf<T>() does both:
//
//     class TGoodsEditor : public TqzBaseInfoEditor {
//     public:
//         using TqzBaseInfoEditor::TqzBaseInfoEditor;
//         const QMetaObject *GetEditFormClass() override { return &TfmGoodsEdit::staticMetaObject; }
//     };
//     BaseInfoEditorFactory()->RegisterEditor(bitGoods, EditorClassOf<TGoodsEditor>());

#include "qzTypes.h"

#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <functional>
#include <map>
#include <memory>

class QDialog;
class QWidget;
class TDADataSource;
class TDADataTable;
class TDARemoteDataAdapter;
class TqzActionPermit;
class TqzBaseInfoAction;
class TqzBaseInfoCopy;
class TqzBaseInfoEditor;
class TqzBaseInfoValidator;

// What every edit window offers its editor.
class IqzBaseInfoEditForm
{
public:
    virtual ~IqzBaseInfoEditForm() = default;
    virtual TDADataTable *GetDataTable() = 0;
    virtual TDARemoteDataAdapter *GetDataAdapter() = 0;
    virtual TDADataSource *GetDataSource() = 0;
    // The window keeps its editor.
    virtual void SetEditor(TqzBaseInfoEditor *editor) = 0;
    // The window's own checks of the input; false stops the save.
    virtual bool CheckFormInput() = 0;
};
Q_DECLARE_INTERFACE(IqzBaseInfoEditForm, "{9E4A0B1C-2D3F-4A5B-8C6D-7E8F9A0B1C2D}")

// An editor class: makes an initialised editor for a list action, or for a
// table and kind without one. Compared by address.
struct TqzBaseInfoEditorClass
{
    std::function<std::unique_ptr<TqzBaseInfoEditor>(TqzBaseInfoAction *action)> Create;
    std::function<std::unique_ptr<TqzBaseInfoEditor>(const QString &logicalName, TqzBaseInfoType kind)> CreateFor;
};

class TqzBaseInfoEditor
{
public:
    // With an action: the action's list table's logical name and its kind.
    explicit TqzBaseInfoEditor(TqzBaseInfoAction *action);
    TqzBaseInfoEditor(const QString &logicalName, TqzBaseInfoType baseInfoType);
    // Frees the window, the validator and the copy object.
    virtual ~TqzBaseInfoEditor();
    TqzBaseInfoEditor(const TqzBaseInfoEditor &) = delete;
    TqzBaseInfoEditor &operator=(const TqzBaseInfoEditor &) = delete;

    // Makes the window (raising "创建基本信息编辑窗口失败！" without one),
    // hands it the editor, takes its table, adapter and source, and makes
    // the validator.
    void Initialize();

    TqzBaseInfoAction *Action = nullptr;
    TDADataTable *DataTable = nullptr;
    TDARemoteDataAdapter *DataAdapter = nullptr;
    TDADataSource *DataSource = nullptr;
    QDialog *EditForm = nullptr;
    qint64 CurrentId = -1;
    // The class of new records; set by the list action when its class is 0
    // or more.
    qint64 ClassId = -1;
    QString LogicalName;
    TqzBaseInfoType BaseInfoType = bitNone;
    std::unique_ptr<TqzBaseInfoValidator> Validator;
    bool IsReadOnly = false;
    // Who holds the editing mark when it was refused.
    QString LockedUser;
    // The mark is held (or not needed); it is released while true.
    bool Locked = false;
    bool IsNewRecord = false;

    // The id of the kind's list action, whose permits count; 0: none.
    virtual qint64 GetBaseInfoActionId();
    virtual bool GetModified();
    virtual void DoSetIsReadOnly(bool value);
    virtual void InitUI() {}
    virtual void InitDBObjects();
    virtual QDialog *CreateEditForm();
    virtual void DoNewRecord();
    virtual void DoLoadRecord(qint64 id);
    virtual void DoNextRecord();
    virtual void DoPrevRecord();
    virtual void DoSave();
    virtual void DoCancel();
    virtual void DoCopyRecord();
    virtual void DoPasteRecord();
    virtual bool DoCheckInput();
    virtual void AfterLoadRecord();
    // Opens the record (a new one for a negative id), shows the window
    // modally and answers true when it closed with OK. The editing mark is
    // released in all cases.
    virtual bool Execute(qint64 id);
    // The window class (nullptr: none), the validator and copy classes.
    virtual const QMetaObject *GetEditFormClass() { return nullptr; }
    virtual std::unique_ptr<TqzBaseInfoValidator> NewValidator();
    virtual std::unique_ptr<TqzBaseInfoCopy> NewBaseInfoCopy();

    void NewRecord();
    void LoadRecord(qint64 id);
    void NextRecord() { DoNextRecord(); }
    void PrevRecord() { DoPrevRecord(); }
    // Posts the row, checks it, saves it and tells the list and the others.
    void Save();
    void Cancel() { DoCancel(); }
    void CopyRecord() { DoCopyRecord(); }
    void PasteRecord() { DoPasteRecord(); }
    bool CheckInput() { return DoCheckInput(); }
    void SetIsReadOnly(bool value) { DoSetIsReadOnly(value); }
    TqzBaseInfoCopy *GetCopyObject();
    IqzBaseInfoEditForm *GetFormIntf();
    qint64 GetNewId();
    TqzActionPermit *GetPermitObject();
    static bool DataTableModified(TDADataTable *table);
    static bool IsEditing(TDADataTable *table);

private:
    void releaseMark();

    std::unique_ptr<TqzBaseInfoCopy> m_copy;
};

// The initialised editor of class T (which has both constructors).
template <class T>
const TqzBaseInfoEditorClass &EditorClassOf()
{
    static const TqzBaseInfoEditorClass cls{
        [](TqzBaseInfoAction *action) -> std::unique_ptr<TqzBaseInfoEditor> {
            auto editor = std::make_unique<T>(action);
            editor->Initialize();
            return editor;
        },
        [](const QString &logicalName, TqzBaseInfoType kind) -> std::unique_ptr<TqzBaseInfoEditor> {
            auto editor = std::make_unique<T>(logicalName, kind);
            editor->Initialize();
            return editor;
        }};
    return cls;
}

class TqzBaseInfoEditorFactory
{
public:
    // Keeps the class registered first for a kind.
    void RegisterEditor(TqzBaseInfoType kind, const TqzBaseInfoEditorClass &editorClass);
    // Takes a kind's class away (a module that goes).
    void UnregisterEditor(TqzBaseInfoType kind, const TqzBaseInfoEditorClass &editorClass);
    const TqzBaseInfoEditorClass *FindEditorClass(TqzBaseInfoType kind) const;
    // nullptr when no class is registered for the kind.
    std::unique_ptr<TqzBaseInfoEditor> CreateBaseInfoEditor(TqzBaseInfoType kind, TqzBaseInfoAction *action) const;

private:
    std::map<int, const TqzBaseInfoEditorClass *> m_classes;
};

// The one of the process.
TqzBaseInfoEditorFactory *BaseInfoEditorFactory();

class TqzBaseInfoValidator
{
public:
    explicit TqzBaseInfoValidator(TqzBaseInfoEditor *editor) : Editor(editor) {}
    virtual ~TqzBaseInfoValidator() = default;

    TqzBaseInfoEditor *Editor;
    QString TableName;
    std::map<QString, double> Values;

    // Remembers the current values of the fields (each a floating-point or
    // decimal field of the table) to compare at saving, against the row the
    // server gives for the table name (GetValidateBaseInfo).
    void RegisterValidateFields(const QString &tableName, const QStringList &fieldNames, TDADataTable *dataTable);
    TDADataTable *GetBaseInfoDataSet();
    virtual void CheckBeforePost() {}
    // Raises "部份数据已发生修改，请刷新！" when a registered value changed on
    // the server; asks nothing when none is registered.
    virtual void CheckBeforeSave();
};

class TqzBaseInfoCopy
{
public:
    explicit TqzBaseInfoCopy(TqzBaseInfoEditor *editor);
    virtual ~TqzBaseInfoCopy() = default;

    TqzBaseInfoEditor *Editor;
    QStringList CopyFields;
    QVariantList Values;
    QStringList SkipFields;

    virtual void CopyIt();
    // Unless empty: each copy field but the skipped ones takes its value
    // (the table being edited or inserted).
    virtual void PasteIt();
    virtual void Clear();
    virtual bool IsEmpty() const;
    // Every field of the table but "id_", "cd_" and "md_", when none is
    // named yet.
    virtual void BindCopyFields();
    void AddSkipField(const QString &name);
    bool SkipField(const QString &name) const;
};
