#include "DARemoteDataAdapter.h"

#include "DAError.h"
#include "DataAbstract_Intf.h"

namespace {

QString logicalNameOf(const TDADataTable &table)
{
    if (table.LogicalName().isEmpty())
        throw EDAException(QStringLiteral("数据表没有逻辑名称，不能与远程服务交换数据"));
    return table.LogicalName();
}

// The stream an answer brought: a Binary, or a variant byte array.
QByteArray streamOf(TRODynamicRequest &call, const QString &param)
{
    const QVariant value = call.ParamByName(param).Value();
    if (value.metaType() == QMetaType::fromType<ROBinary>())
        return value.value<ROBinary>().Bytes();
    if (value.metaType() == QMetaType::fromType<QByteArray>())
        return value.toByteArray();
    if (ROVariant::IsEmptyOrNull(value))
        return QByteArray();
    throw EDAException(QStringLiteral("%1 的参数 %2 不是数据流").arg(call.MethodName(), param));
}

} // namespace

TDARemoteDataAdapter::TDARemoteDataAdapter() = default;

TDARemoteDataAdapter::TDARemoteDataAdapter(std::shared_ptr<TRORemoteService> service)
{
    SetRemoteService(std::move(service));
}

TDARemoteDataAdapter::~TDARemoteDataAdapter() = default;

void TDARemoteDataAdapter::SetRemoteService(std::shared_ptr<TRORemoteService> service)
{
    fGetData.SetRemoteService(service);
    fUpdateData.SetRemoteService(service);
    if (service) {
        fGetData.SetMethodName(QStringLiteral("GetData"));
        fUpdateData.SetMethodName(QStringLiteral("UpdateData"));
    }
}

void TDARemoteDataAdapter::Fill(const QList<TDADataTable *> &tables, bool applySchema)
{
    // The server is asked even for a table without logical name, so that
    // its own refusal of the request reaches the caller; the table is
    // refused when the answer is read.
    QStringList names;
    for (TDADataTable *table : tables)
        names << table->LogicalName();
    if (TRODynamicParam *param = fGetData.FindParam(fTableNamesParam)) {
        StringArray array;
        for (const QString &name : names)
            array.Add(name);
        param->SetAsArray(&array);
        fGetData.Execute();
        param->SetAsArray(nullptr);
    } else {
        fGetData.Execute();
    }

    const QByteArray stream = streamOf(fGetData, fDataParam);
    TDADataStreamer reader;
    reader.Initialize(stream);
    for (TDADataTable *table : tables)
        logicalNameOf(*table);
    // A server finds a dataset by its name without surrounding blanks and
    // answers it under that name.
    const auto answered = [&reader](const QString &name) {
        return reader.HasDataset(name) ? name : name.trimmed();
    };
    for (const QString &name : names)
        if (!reader.HasDataset(answered(name)))
            throw EDAException(QStringLiteral("%1 的回答中没有数据集 %2").arg(fGetData.MethodName(), name));
    // What the tables did not ask for (GetPermit answers one dataset more
    // than a client reads) is passed over.
    for (TDADataTable *table : tables)
        reader.ReadDataset(answered(table->LogicalName()), *table, applySchema);
}

void TDARemoteDataAdapter::ApplyUpdates(const QList<TDADataTable *> &tables)
{
    QList<TDADataTable *> changed;
    for (TDADataTable *table : tables)
        if (table->HasDelta()) {
            logicalNameOf(*table);
            changed << table;
        }
    if (changed.isEmpty())
        return;

    QByteArray deltas;
    TDADataStreamer writer;
    writer.Initialize(deltas, TDAStreamerInitialization::WriteAccess);
    for (TDADataTable *table : changed)
        writer.WriteDelta(table->GetDelta());
    writer.Finalize();
    fUpdateData.ParamByName(fDeltaParam).SetValue(QVariant::fromValue(ROBinary(deltas)));
    fUpdateData.Execute();

    // The server's answer holds the changes as applied (ids a trigger set,
    // for instance); an operation that answers nothing applied them as sent.
    const TRODynamicParam *answer = fUpdateData.FindParam(fUpdatedDataParam);
    const QByteArray applied =
        answer && answer->Flag() != ROParamFlag::In ? streamOf(fUpdateData, fUpdatedDataParam) : QByteArray();
    if (applied.isEmpty()) {
        for (TDADataTable *table : changed)
            table->MergeDelta();
        return;
    }
    TDADataStreamer reader;
    reader.Initialize(applied);
    for (TDADataTable *table : changed) {
        TDADelta delta;
        if (reader.ReadDelta(table->LogicalName(), delta))
            table->MergeDelta(&delta);
        else
            table->MergeDelta();
    }
}
