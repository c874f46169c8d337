#include "qzClientErrors.h"

#include "DAError.h"
#include "DATypes.h"
#include "ExceptionText.h"
#include "IBCError.h"
#include "qzExceptions.h"
#include "qzHomeFolder.h"

#include <QtCore/QDir>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>

#include <cerrno>

namespace qzClientErrors {

namespace {

// The engine's status codes (GDS codes) of the first error, by kind.
struct Kind
{
    std::initializer_list<long> codes;
    const char16_t *text;
};

const Kind kKinds[] = {
    {{335544336, 335544345, 335544451, 335544878}, u"数据正被其他用户修改，请稍后再试！"},
    {{335544665, 335544349}, u"保存的数据与已有的数据重复！"},
    {{335544466, 335544838, 335544839}, u"数据被其他资料引用，或引用的资料不存在，不能保存或删除！"},
    {{335544347, 335544558}, u"数据不符合要求：必填的项目为空或取值超出范围！"},
    {{335544321, 335544914, 335544779}, u"数值超出范围或文本过长！"},
    {{335544352}, u"没有执行该操作的权限！"},
    {{335544794}, u"数据库操作已被取消！"},
    {{335544344}, u"无法打开数据库或文件！"},
    // A server that stops or starts again meanwhile also fails a login to
    // it as an error "during login" (335545106).
    {{335544721, 335544726, 335544727, 335544741, 335544528, 335544856, 335545106}, u"与数据库的连接已中断，请稍后再试！"},
};

// "no permission for <what> access to <object>".
constexpr long kNoPermission = 335544352;
// A file operation of the engine that failed, and which one.
constexpr long kIoError = 335544344;
constexpr long kIoReadError = 335544736;
constexpr long kIoWriteError = 335544737;
constexpr long kSortError = 335544675;

// A write the engine could not make: the disk (or the user's share of it)
// is full, or the write itself failed. Either way what was being saved is
// not saved; neither is a database that cannot be opened.
QString failedWriteText(const EIBCError &error)
{
    const int os = error.OsError();
    const bool written = error.HasGdsCode(kIoWriteError) || error.HasGdsCode(kSortError);
    if ((error.HasGdsCode(kIoError) || error.HasGdsCode(kSortError)) && (os == ENOSPC || os == EDQUOT))
        return QStringLiteral("服务器磁盘空间不足，数据未能写入！");
    if (error.HasGdsCode(kIoError) && written)
        return QStringLiteral("服务器写入磁盘失败，数据未能写入！");
    if (error.HasGdsCode(kIoError) && error.HasGdsCode(kIoReadError))
        return QStringLiteral("服务器读取数据库文件失败！");
    return QString();
}

// The engine's message facilities of the backup and restore tool (gbak).
constexpr long kGbakFirst = 336330752;
constexpr long kGbakLast = 336331775;
// Statements in error: "Dynamic SQL Error" and the errors of the
// statement's parts.
constexpr long kDsqlError = 335544569;
// A value a column refuses ("validation error for column "T"."C", ...").
constexpr long kNotValid = 335544347;
// A violated reference ("violation of FOREIGN KEY constraint ..."): the
// next line says which way.
constexpr long kForeignKey = 335544466;

// What a client sent, as a refusal shows it: at most this many characters.
constexpr qsizetype kShownLength = 60;

QString shown(const QString &text)
{
    return text.size() <= kShownLength ? text : text.left(kShownLength) + u'…';
}

QString changeKindText(const QString &kind)
{
    if (kind == u"insert")
        return QStringLiteral("新增");
    if (kind == u"delete")
        return QStringLiteral("删除");
    return QStringLiteral("修改");
}

// A text of a layer of the platform, not the system's own words.
bool holdsChinese(const QString &text)
{
    for (const QChar c : text)
        if (c.script() == QChar::Script_Han)
            return true;
    return false;
}

// What a client reads of a failure whose text is the platform's English:
// the log keeps the whole text (LogFailedCall).
const QString &platformFailureText()
{
    static const QString text = QStringLiteral("服务器未能完成该操作，详细原因已记入服务器日志，请与管理员联系！");
    return text;
}

// The database layer's conversion of a value it was given ('"abc" is not a
// valid integer value'), by the type it names.
QString layerConversionText(const QString &message)
{
    static const QRegularExpression conversion(QStringLiteral(R"re(^"(.*)" is not a valid ([\w ]+) value$)re"),
                                               QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = conversion.match(message);
    if (!m.hasMatch())
        return QString();
    const QString target = m.captured(2).toLower();
    TDADataType type = TDADataType::String;
    static const QStringList integers = {QStringLiteral("integer"), QStringLiteral("smallint"),
                                         QStringLiteral("bigint"), QStringLiteral("int64"), QStringLiteral("largeint")};
    if (integers.contains(target))
        type = TDADataType::LargeInt;
    else if (target == u"date")
        type = TDADataType::Date;
    else if (target == u"time")
        type = TDADataType::Time;
    else if (target.contains(QLatin1String("date")) || target.contains(QLatin1String("stamp")))
        type = TDADataType::DateTime;
    else if (target.contains(QLatin1String("bool")))
        type = TDADataType::Boolean;
    else
        type = TDADataType::Decimal;
    return InvalidValueText(m.captured(1), type);
}

} // namespace

QString ProfileRefusal(const EIBCError &error, QString *name)
{
    // The engine writes a user exception as its number, its name and its
    // message, each on a line of its own, and then where it was raised.
    const QStringList lines = error.Message().split(u'\n');
    qsizetype at = -1;
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (lines.at(i).startsWith(QLatin1String("exception ")) && lines.at(i + 1).startsWith(u'-')) {
            at = i + 1;
            break;
        }
    }
    if (at < 0 || at + 1 >= lines.size())
        return QString();
    QStringList message;
    for (qsizetype i = at + 1; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (i > at + 1 && line.startsWith(QLatin1String("-At ")))
            break;
        message << line;
    }
    QString text = message.join(u'\n');
    if (text.startsWith(u'-'))
        text.remove(0, 1);
    if (name)
        *name = lines.at(at).mid(1).trimmed();
    return text;
}

QString EngineErrorText(const EIBCError &error)
{
    const QString refusal = ProfileRefusal(error);
    if (!refusal.trimmed().isEmpty())
        return WithoutServerPaths(refusal);
    const long code = error.GdsCode();
    // A message of the database layer itself (no engine status): a value
    // it could not convert, or a failure the log explains.
    if (code == 0) {
        if (const QString conversion = layerConversionText(error.Message()); !conversion.isEmpty())
            return conversion;
        return holdsChinese(error.Message()) ? WithoutServerPaths(error.Message()) : platformFailureText();
    }
    if (code == kNotValid) {
        // The column a client's field names: which value was refused.
        static const QRegularExpression column(QStringLiteral(R"re(column "[^"]*"\."([^"]+)")re"));
        const QRegularExpressionMatch m = column.match(error.Message());
        if (m.hasMatch())
            return QStringLiteral("数据不符合要求：字段 %1 为空或取值超出范围！").arg(m.captured(1));
    }
    if (code == kForeignKey) {
        // Deleting or changing a row others use, or naming a row that is
        // not there.
        if (error.Message().contains(QLatin1String("Foreign key references are present")))
            return QStringLiteral("该数据已被其它数据使用，不能删除或修改！");
        if (error.Message().contains(QLatin1String("Foreign key reference target does not exist")))
            return QStringLiteral("引用的数据不存在，不能保存！");
    }
    if (const QString failed = failedWriteText(error); !failed.isEmpty())
        return failed;
    if (error.EngineStopped())
        return QStringLiteral("数据库引擎在该账套的数据库上发生内部错误，已停止访问它，服务器将关闭并重新打开该数据库，"
                              "请稍后再试！若一再出现，请管理员检查服务器的磁盘和数据库文件。");
    // The engine opens a file it may not write read-only and refuses every
    // attachment that writes (each one does): the file, its folder or the
    // disk is read-only.
    if (code == kNoPermission && error.Message().contains(QLatin1String("read-write access to database")))
        return QStringLiteral("账套的数据库文件不能写入（只读），请管理员检查服务器上数据库文件的权限和所在的磁盘！");
    for (const Kind &kind : kKinds)
        for (const long known : kind.codes)
            if (known == code)
                return QString::fromUtf16(kind.text);
    if (code >= kGbakFirst && code <= kGbakLast)
        return QStringLiteral("备份或恢复没有完成，请检查备份文件名和磁盘空间！");
    if (code == kDsqlError)
        return QStringLiteral("SQL 语句有误，不能执行（SQLCODE %1）！").arg(error.SqlCode());
    return QStringLiteral("数据库操作失败（错误码 %1）！").arg(code);
}

QString WithoutServerPaths(const QString &input)
{
    // An absolute path begins where a word may begin (after a blank, a
    // quote, a bracket or a separator) and runs to a blank, a quote or a
    // separator.
    static const QRegularExpression path(
        QStringLiteral(R"((^|[\s"'“”‘’(（\[<:：=,，;；])(/[^\s"'“”‘’)）\]<>,，;；|]+))"));
    QString home = QDir::cleanPath(HomeFolder());
    if (!home.endsWith(u'/'))
        home += u'/';
    // A path in the home folder reads relative to it wherever it stands,
    // also right after a word of the text ("不能保存文件/srv/qz/Menus.dat").
    QString text = input;
    if (home.size() > 1)
        text.replace(home, QString());
    QString out;
    qsizetype done = 0;
    for (QRegularExpressionMatchIterator it = path.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QString found = m.captured(2);
        QString shown;
        if (found.startsWith(home) && found.size() > home.size()) {
            shown = found.mid(home.size());
        } else {
            while (found.size() > 1 && found.endsWith(u'/'))
                found.chop(1);
            shown = found.mid(found.lastIndexOf(u'/') + 1);
        }
        out += QStringView(text).mid(done, m.capturedStart(2) - done);
        out += shown;
        done = m.capturedEnd(2);
    }
    out += QStringView(text).mid(done);
    return out;
}

QString StatementRefusalText(const EDAStatementRefused &refused)
{
    using Reason = EDAStatementRefused::Reason;
    const QString &subject = refused.Subject();
    switch (refused.Why()) {
    case Reason::Unclosed: return QStringLiteral("SQL语句中的字符串、带引号的名称或注释没有结束，不能执行！");
    case Reason::BlockOrStatement: return QStringLiteral("客户端不能执行%1语句！").arg(subject);
    case Reason::Execute: return QStringLiteral("客户端只能以EXECUTE PROCEDURE执行存储过程！");
    case Reason::GrantOrRevoke: return QStringLiteral("客户端不能执行%1语句，用户的权限由系统管理员设置！").arg(subject);
    case Reason::Ddl: return QStringLiteral("客户端不能执行改变数据库结构的语句（%1）！").arg(subject);
    case Reason::Several: return QStringLiteral("一次只能执行一条SQL语句！");
    case Reason::EngineName: return QStringLiteral("客户端的SQL语句不能使用数据库引擎的系统表和函数（%1）！").arg(subject);
    case Reason::Context:
        return QStringLiteral("%1只能用于USER_SESSION和USER_TRANSACTION上下文，不能读取数据库引擎的信息！").arg(subject);
    case Reason::Empty: return QStringLiteral("SQL语句为空，不能执行！");
    case Reason::TransactionControl:
        return QStringLiteral("客户端不能执行事务控制语句（%1），每条语句由服务器在它自己的事务中执行！").arg(subject);
    case Reason::Kind: break;
    }
    return QStringLiteral("客户端只能执行SELECT、INSERT、UPDATE、DELETE、MERGE和EXECUTE PROCEDURE语句！");
}

QString InvalidValueText(const QString &value, TDADataType type)
{
    QString kind;
    switch (type) {
    case TDADataType::SmallInt:
    case TDADataType::Integer:
    case TDADataType::LargeInt:
    case TDADataType::AutoInc:
    case TDADataType::LargeAutoInc: kind = QStringLiteral("整数"); break;
    case TDADataType::Float:
    case TDADataType::Currency:
    case TDADataType::Decimal: kind = QStringLiteral("数值"); break;
    case TDADataType::DateTime: kind = QStringLiteral("日期时间"); break;
    case TDADataType::Date: kind = QStringLiteral("日期"); break;
    case TDADataType::Time: kind = QStringLiteral("时间"); break;
    case TDADataType::Boolean: kind = QStringLiteral("逻辑值（true或false）"); break;
    case TDADataType::Blob: kind = QStringLiteral("二进制数据"); break;
    default: kind = QStringLiteral("值"); break;
    }
    return QStringLiteral("“%1”不是有效的%2！").arg(shown(value), kind);
}

QString RequestRefusalText(const EDARequestRefused &refused)
{
    using Reason = EDARequestRefused::Reason;
    const QString first = shown(refused.Subject(0)), second = shown(refused.Subject(1));
    switch (refused.Why()) {
    case Reason::WhereXml: return QStringLiteral("查询条件不是有效的XML文本（第%1行第%2列）！").arg(first, second);
    case Reason::WhereRoot: return QStringLiteral("查询条件的XML文本的根元素必须是<Where>，不能是<%1>！").arg(first);
    case Reason::WhereElement: return QStringLiteral("查询条件的XML文本中不能有元素<%1>！").arg(first);
    case Reason::WhereOperator: return QStringLiteral("查询条件的运算符“%1”无效！").arg(first);
    case Reason::WhereValueCount:
        return QStringLiteral("查询条件中字段%1的值的个数不对：In可有多个值，IsNull和IsNotNull没有值，其它运算符只有一个值！")
            .arg(first);
    case Reason::WhereValueType: return QStringLiteral("查询条件中的数据类型“%1”无效！").arg(first);
    case Reason::WhereNesting: return QStringLiteral("查询条件的括号最多只能嵌套%1层！").arg(first);
    case Reason::Condition: return QStringLiteral("查询条件“%1”无效：客户端的查询条件只能是一个条件！").arg(first);
    case Reason::Order: return QStringLiteral("排序“%1”无效：只能是字段名或列号，各自可带ASC或DESC！").arg(first);
    case Reason::InList: return QStringLiteral("IN条件的值列表“%1”无效！").arg(first);
    case Reason::FieldName: return QStringLiteral("“%1”不是有效的字段名！").arg(first);
    case Reason::NoSuchField: return QStringLiteral("数据集“%1”没有字段“%2”！").arg(first, second);
    case Reason::UnionCondition: return QStringLiteral("含有UNION的语句只能在{Where}处加查询条件！");
    case Reason::CommandNotForClients: return QStringLiteral("命令“%1”只能由服务器执行，客户端不能执行！").arg(first);
    case Reason::NoSuchParameter: return QStringLiteral("没有名为“%1”的参数！").arg(first);
    case Reason::BinaryParameter: return QStringLiteral("参数的值不能是二进制数据！");
    case Reason::NotUpdatable: return QStringLiteral("数据集“%1”不能保存修改！").arg(first);
    case Reason::DeltaField: return QStringLiteral("数据集“%2”没有字段“%1”，不能保存！").arg(first, second);
    case Reason::ChangeKind: return QStringLiteral("数据集“%1”不允许%2数据！").arg(first, changeKindText(second));
    case Reason::NoKeyValue: return QStringLiteral("数据集“%1”的修改缺少主键%2的值，不能保存！").arg(first, second);
    case Reason::RowGone:
        return QStringLiteral("要%1的数据已不存在，可能已被其他用户删除，请刷新后再试！").arg(changeKindText(second));
    }
    return platformFailureText();
}

QString ClientErrorText(const std::exception &failure)
{
    if (const auto *engine = dynamic_cast<const EIBCError *>(&failure))
        return EngineErrorText(*engine);
    if (const auto *refused = dynamic_cast<const EDAStatementRefused *>(&failure))
        return StatementRefusalText(*refused);
    if (const auto *missing = dynamic_cast<const EDANotInSchema *>(&failure))
        return (missing->What() == EDANotInSchema::Kind::Dataset ? QStringLiteral("没有名为“%1”的数据集！")
                                                                 : QStringLiteral("没有名为“%1”的命令！"))
            .arg(missing->Name());
    if (const auto *kept = dynamic_cast<const EDAServiceRefusal *>(&failure)) {
        switch (kept->What()) {
        case EDAServiceRefusal::Kind::SqlTexts: return QStringLiteral("客户端不能通过此服务执行SQL语句！");
        case EDAServiceRefusal::Kind::Commands: return QStringLiteral("客户端不能通过此服务执行命令！");
        case EDAServiceRefusal::Kind::ConditionTexts: return QStringLiteral("客户端不能通过此服务使用SQL查询条件！");
        }
    }
    if (const auto *refused = dynamic_cast<const EDARequestRefused *>(&failure))
        return RequestRefusalText(*refused);
    if (const auto *conversion = dynamic_cast<const EDAConversionError *>(&failure))
        return InvalidValueText(conversion->Value(), conversion->Type());
    if (dynamic_cast<const EDAStreamError *>(&failure))
        return QStringLiteral("客户端发送的数据包不完整或格式不正确，服务器不能读取！");
    const QString text = WithoutServerPaths(ExceptionText(failure));
    // The system's own failures say what they mean (a few are codes the
    // client reads: "NegativeStock", "OVERPAY" ...); a layer's English is
    // for the log.
    if (!dynamic_cast<const EqzError *>(&failure) && !holdsChinese(text))
        return platformFailureText();
    return text;
}

} // namespace qzClientErrors
