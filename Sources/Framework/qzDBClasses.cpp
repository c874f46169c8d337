/*
 * Keeps the records of each named model in an open memory table keyed by id_, and sends changes
 * out through one adapter shared by the models. Append or Edit opens a record, SetValue fills it,
 * and Save posts it and, if asked, applies the table's changes. A model holds only a plain pointer
 * to the adapter, which it takes from UserModelFactory() whichever way the model was made.
 * Building the first model therefore creates the adapter and needs the framework's system service
 * to be there.
 */
#include "qzDBClasses.h"

#include "qzFramework.h"

#include "DADataTable.h"
#include "DARemoteDataAdapter.h"

namespace {

const QString kIdField = QStringLiteral("id_");

} // namespace

TqzUserModel::TqzUserModel(const QString &modelName, const QList<TDAFieldDef> &fields)
    : m_modelName(modelName), m_table(std::make_unique<TDADataTable>(modelName)),
      m_adapter(&UserModelFactory()->Adapter())
{
    QList<TDAFieldDef> defs{TDAFieldDef(kIdField, TDADataType::LargeInt)};
    defs[0].InPrimaryKey = true;
    // A caller's own id_ in any letter case, such as "ID_", is dropped, so the key stays the
    // single LargeInt field put first.
    for (const TDAFieldDef &def : fields)
        if (def.Name.compare(kIdField, Qt::CaseInsensitive) != 0)
            defs << def;
    m_table->SetFieldDefs(defs);
    m_table->Open();
}

TqzUserModel::~TqzUserModel() = default;

const TqzUserModelClass &TqzUserModel::Class()
{
    static const TqzUserModelClass cls{
        QStringLiteral("TqzUserModel"),
        [](const QString &name, const QList<TDAFieldDef> &fields) {
            return std::make_unique<TqzUserModel>(name, fields);
        },
    };
    return cls;
}

// The id is asked before the record is added, so that a failed call adds
// nothing.
void TqzUserModel::Append()
{
    const qint64 id = Framework()->GetId();
    m_table->Append();
    m_table->FieldByName(kIdField).SetValue(id);
}

void TqzUserModel::Edit()
{
    m_table->Edit();
}

void TqzUserModel::SetValue(const QString &fieldName, const QVariant &value)
{
    m_table->FieldByName(fieldName).SetValue(value);
}

QVariant TqzUserModel::GetValue(const QString &fieldName)
{
    return m_table->FieldByName(fieldName).Value();
}

void TqzUserModel::Save(bool apply)
{
    // Post is skipped when no record is open; changes posted by earlier calls can still be applied
    // below.
    if (m_table->State() != TDADatasetState::Browse)
        m_table->Post();
    if (apply)
        m_adapter->ApplyUpdates({m_table.get()});
}

std::unique_ptr<TqzUserModel> TqzUserModel::Find(const TqzUserModelClass &, qint64)
{
    return nullptr;
}

int TqzUserModel::RecordCount(const TqzUserModelClass &)
{
    return 0;
}

TqzUserModelFactory::TqzUserModelFactory() = default;
TqzUserModelFactory::~TqzUserModelFactory() = default;

std::unique_ptr<TqzUserModel> TqzUserModelFactory::CreateModel(const QString &modelName,
                                                              const QList<TDAFieldDef> &fields)
{
    return FindModelClass(modelName).Create(modelName, fields);
}

const TqzUserModelClass &TqzUserModelFactory::FindModelClass(const QString &modelName) const
{
    const auto found = m_classes.find(modelName);
    // Names nobody registered fall back to the plain TqzUserModel class, so CreateModel works for
    // them too.
    return found == m_classes.end() ? TqzUserModel::Class() : *found->second;
}

void TqzUserModelFactory::RegisterModelClass(const QString &modelName, const TqzUserModelClass &modelClass)
{
    // Only the address is kept, so the class must outlive the factory, as the static in Class()
    // does. Registering a name again replaces its class.
    m_classes[modelName] = &modelClass;
}

int TqzUserModelFactory::GetRecordCount(const QString &) const
{
    return 0;
}

// The system service is asked for when the adapter is first needed: the
// factory may be made before the framework has its services.
TDARemoteDataAdapter &TqzUserModelFactory::Adapter()
{
    if (!m_adapter)
        m_adapter = std::make_unique<TDARemoteDataAdapter>(Framework()->GetROSystemService());
    return *m_adapter;
}

TqzUserModelFactory *UserModelFactory()
{
    // Never deleted, so the adapter pointers held by models stay valid until the process ends.
    static TqzUserModelFactory *factory = new TqzUserModelFactory();
    return factory;
}
