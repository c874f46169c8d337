// Every schema file compiled into the server program against a new
// profile: each dataset and each command prepares on the profile template,
// and every field and key a dataset names is a column of its statement.
// The files are found by listing the program's resources, so a new
// service's schema is checked as soon as it is compiled in.

#include "ProfileFixture.h"

#include "DACommand.h"
#include "DADataset.h"
#include "DASchema.h"
#include "IBCError.h"
#include "fServerDataModule.h"

#include <QtCore/QDir>
#include <QtCore/QSet>

namespace {

struct SchemaFile
{
    QString name;
    std::shared_ptr<TDASchema> schema;
};

QList<SchemaFile> schemaFiles()
{
    QList<SchemaFile> files;
    const QDir dir(QStringLiteral(":/qzServer/Schemas"));
    for (const QString &name : dir.entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name)) {
        auto schema = std::make_shared<TDASchema>();
        schema->LoadFromFile(dir.filePath(name), &ServerDataDictionary());
        files.append({name, schema});
    }
    return files;
}

} // namespace

class ServerSchemasTest : public ProfileFixture
{
protected:
    // Prepares the statement; answers the failure's message, empty when
    // it prepares. The names of its columns go to columns.
    QString prepare(const QString &sql, QSet<QString> *columns = nullptr)
    {
        try {
            TIBCQuery query(db());
            query.SetSQL(sql);
            query.Prepare();
            if (columns) {
                for (int i = 0; i < query.FieldCount(); ++i)
                    columns->insert(query.Field(i).FieldName().toUpper());
            }
        } catch (const EIBCError &error) {
            return error.Message();
        }
        return QString();
    }
};

TEST_F(ServerSchemasTest, EveryDatasetAndCommandPreparesOnTheTemplate)
{
    const QList<SchemaFile> files = schemaFiles();
    QStringList names;
    for (const SchemaFile &file : files)
        names << file.name;
    for (const char *expected : {"qzBaseInfoService.xml", "qzBillService.xml", "qzGoodsService.xml",
                                 "qzLookupService.xml"})
        EXPECT_TRUE(names.contains(QLatin1String(expected))) << expected;

    for (const SchemaFile &file : files) {
        const TDASchema &schema = *file.schema;
        for (int i = 0; i < schema.DatasetCount(); ++i) {
            const TDASchemaDataTable &definition = schema.Dataset(i);
            const QString what = file.name + QLatin1Char('/') + definition.Name;
            const TDADataset dataset(db(), definition);
            QSet<QString> columns;
            const QString failure = prepare(dataset.SQLText(), &columns);
            EXPECT_TRUE(failure.isEmpty()) << what.toStdString() << ": " << failure.toStdString();
            if (!failure.isEmpty())
                continue;
            for (const TDAFieldDef &field : definition.Fields)
                EXPECT_TRUE(columns.contains(field.Name.toUpper()))
                    << what.toStdString() << ": no column " << field.Name.toStdString();
            for (const QString &key : definition.KeyFields)
                EXPECT_TRUE(columns.contains(key.toUpper()))
                    << what.toStdString() << ": no key column " << key.toStdString();
        }
        for (int i = 0; i < schema.CommandCount(); ++i) {
            const TDASchemaCommand &definition = schema.Command(i);
            const TDACommand command(db(), definition);
            const QString failure = prepare(command.SQLText());
            EXPECT_TRUE(failure.isEmpty()) << file.name.toStdString() << '/' << definition.Name.toStdString() << ": "
                                           << failure.toStdString();
        }
    }
}
