#pragma once
// User models: a plug-in module appends, edits and saves records of a named
// model without building its own data access. A model holds one memory
// table whose changes go to the system service's UpdateData under the
// model's name; the factory makes models and owns the shared adapter.
//
//     std::unique_ptr<TqzUserModel> notes = UserModelFactory()->CreateModel("Notes", {{"TEXT_", String, 200}});
//     notes->Append();                 // "id_" gets a new id from the server
//     notes->SetValue("TEXT_", "...");
//     notes->Save(true);               // posts and sends the changes

#include "DAField.h"

#include <QtCore/QVariant>

#include <functional>
#include <map>
#include <memory>

class TDADataTable;
class TDARemoteDataAdapter;
class TqzUserModel;

// A kind of model: its name and how to make one.
struct TqzUserModelClass
{
    QString ClassName;
    std::function<std::unique_ptr<TqzUserModel>(const QString &modelName, const QList<TDAFieldDef> &fields)> Create;
};

class TqzUserModel
{
public:
    // The table has the field "id_" (64-bit) and the given ones.
    TqzUserModel(const QString &modelName, const QList<TDAFieldDef> &fields = {});
    virtual ~TqzUserModel();
    TqzUserModel(const TqzUserModel &) = delete;
    TqzUserModel &operator=(const TqzUserModel &) = delete;

    static const TqzUserModelClass &Class();

    QString ModelName() const { return m_modelName; }
    TDADataTable &DataTable() { return *m_table; }

    // A new record whose "id_" is a new id of the server's (GetId).
    void Append();
    void Edit();
    // Errors of the table (no such field, no current record) reach the
    // caller.
    void SetValue(const QString &fieldName, const QVariant &value);
    // The field's value in the current record.
    QVariant GetValue(const QString &fieldName);
    // Posts the current record; with apply, the table's changes then go to
    // the server (a refusal leaves them in the table).
    void Save(bool apply);

    // Finding stored records and counting them by class is not offered:
    // nothing is found and the count is 0.
    static std::unique_ptr<TqzUserModel> Find(const TqzUserModelClass &modelClass, qint64 id);
    static int RecordCount(const TqzUserModelClass &modelClass);

private:
    QString m_modelName;
    std::unique_ptr<TDADataTable> m_table;
    TDARemoteDataAdapter *m_adapter;
};

class TqzUserModelFactory
{
public:
    TqzUserModelFactory();
    ~TqzUserModelFactory();

    // A model of the class registered for the name, else a TqzUserModel;
    // the caller owns it.
    std::unique_ptr<TqzUserModel> CreateModel(const QString &modelName, const QList<TDAFieldDef> &fields = {});
    const TqzUserModelClass &FindModelClass(const QString &modelName) const;
    // Models of that name are made by the class from now on.
    void RegisterModelClass(const QString &modelName, const TqzUserModelClass &modelClass);
    // Counting is not offered: 0.
    int GetRecordCount(const QString &modelName) const;

    // The adapter on the system service (made when first asked).
    TDARemoteDataAdapter &Adapter();

private:
    std::map<QString, const TqzUserModelClass *> m_classes;
    std::unique_ptr<TDARemoteDataAdapter> m_adapter;
};

// The process's factory, made on first use.
TqzUserModelFactory *UserModelFactory();
