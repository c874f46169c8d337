// The objects that the server framework and the server's base-information,
// lookup, goods, login and general services name exist in a new profile:
// tables with their columns, procedures with their parameters in the order
// the services pass them, generators, functions and the domains of the
// upgrade; and the services' own statements prepare against it.

#include "ProfileFixture.h"
#include "qzTemplateVersion.h"

#include "IBCError.h"

#include <QtCore/QSet>

namespace {

// One expected table. Its entry states a minimum: the test that walks kTables fails for a listed
// column that the profile lacks, but it accepts columns that are not listed. A service that starts
// to read a new column therefore needs that column added here, or nothing in that test will notice
// if the upgrade drops it.
struct TableNames
{
    // Upper case, because Firebird stores unquoted identifiers that way and the system-table query
    // compares the text exactly. An entry written as "Goods" would find no columns and be reported
    // as an absent table.
    const char *Table;
    // Long lists are built from adjacent string literals, which the compiler joins with nothing
    // between them. Each piece that is continued must therefore end with a blank. In EMPLOYEES,
    // "KEYNO " followed by "P0 P1" gives KEYNO and P0; without the blank the two would become the
    // single name KEYNOP0, and the test would look for a column that does not exist.
    const char *Columns; // blank-separated
};

// Tables and the columns the services read, write or filter by.
const TableNames kTables[] = {
    {"SELECTEDIDS", "SESSIONID IDTEXT"},
    {"TMPGOODSIDS", "SESSIONID GOODSID"},
    {"PERMIT_STOREHOUSE", "ID_ USER_ID STOREHOUSE_ID"},
    {"PERMIT_SHOP", "ID_ USER_ID SHOP_ID"},
    {"SYSCONFIG", "ID_ CD_ MD_ NAME_ CURVALUE SHOPID CONFIGTYPE"},
    {"PROCEDURES_SOURCE", "PROCEDURE_NAME PROCEDURE_SOURCE"},
    {"PRINTSTYLES", "ID_ CD_ MD_ OWNER NAME_ STYLE ISDEFAULT OWNER_NAME"},
    {"COMPANY", "ID_ CODE_ NAME_"},
    {"DEPARTMENT", "ID_ CD_ MD_ NAME_ PY_ CODE_ PARENTID"},
    {"EMPLOYEES", "ID_ CD_ MD_ NAME_ PY_ CODE_ DEPARTMENT_ID POSINDEX CANLOGIN PASSWD USEKEY KEYNO "
                  "P0 P1 P2 P3 P4 P5 P6 P7 P8 P9"},
    {"EMPLOYEEPASSWD", "EMPLOYEE_ID PASSWD"},
    {"SYSCLASSES", "ID_ CD_ MD_ NAME_ PY_ CODE_ PARENTID CLASSTYPE REMARK"},
    {"GOODS", "ID_ CD_ MD_ NAME_ PY_ CODE_ BARCODE SPECIAL GOODSCLASS_ID COSTECC RECENTPRICE UNIT "
              "BASEGOODSID RATE STOREPLACE STOPED SEQUENCEMANAGE VIPSCORERATE POSINDEX GUARANTEEDAYS "
              "WARNDAYS WARRANTY HELPUNIT HELPRATE PRODUCTAREA BRAND FACTORYID REMARK "
              "P0 P1 P2 P3 P4 P5 P6 P7 P8 P9"},
    {"PARTNER", "ID_ CD_ MD_ NAME_ PY_ CODE_ ARE_ID PARTNERCLASS_ID PARTNERTYPE LINKMAN ADDRESS "
                "TELEPHONE1 TELEPHONE2 MOBILPHONE EMAIL ZIP BANKCODE TAXCODE MONEY STOPED POSINDEX BLID "
                "CLID REMARK MAKERID P0 P1 P2 P3 P4 P5 P6 P7 P8 P9"},
    {"STOREHOUSE", "ID_ CD_ MD_ NAME_ PY_ CODE_ STOREHOUSECLASS_ID POSINDEX SHOP_ID REMARK "
                   "P0 P1 P2 P3 P4 P5 P6 P7 P8 P9"},
    {"ACCOUNT", "ID_ CD_ MD_ NAME_ PY_ CODE_ SHOP_ID PARENT_ID INIDEBIT INICREDIT INIREMAIN DEBIT "
                "CREDIT TOTALSUM TOTALREMAIN DIRECTION ISSYSACCOUNT"},
    {"MONTHBALANCE", "ID_ HISTORYID CODE_ SHOP_ID PARENT_ID INIDEBIT INICREDIT INIREMAIN DEBIT CREDIT "
                     "TOTALSUM TOTALREMAIN DIRECTION ISSYSACCOUNT"},
    {"PAYMENTTYPE", "ID_ CD_ MD_ CODE_ PY_ NAME_ SHOP_ID ACCOUNT_ID STOPED ISDEFAULT REMARK"},
    {"VIPCARDCLASS", "ID_ CD_ MD_ CODE_ NAME_ CANSCORE PARENT_ID PROMOTIONTYPE DISCOUNTTYPE PREDISCRATE "
                     "DISCOUNTRATE SCORETYPE MONEYSTANDARD SCORESTANDARD REMARK"},
    {"VIPCARD", "ID_ CD_ MD_ NAME_ PY_ CODE_ SEX BIRTHDAY IDCARDCODE TEL ADDR VIPCARDCLASS_ID PASSWD "
                "MONEY REMAIN VALIDITYDATE INISCORE DELTASCORE MODIFIEDSCORE CURSCORE CANOWEMONEY "
                "PARTNERID REMARK SHOPID BIRTHPROMPT"},
    {"VIPCARDSCORE", "ID_ CODE_ NAME_"},
    {"VIPPHOTO", "VIPID PHOTO"},
    {"VIPSCOREHISTORY", "CARDID DELTASCORE CD_"},
    {"SHOP", "ID_ CD_ MD_ NAME_ PY_ CODE_"},
    {"BILLTYPE", "ID_ CD_ MD_ NAME_ PY_ CODE_ PREFIX"},
    {"POS", "ID_ CD_ MD_ NAME_ PY_ CODE_"},
    {"MATERIALFLOWCOMPANY", "ID_ CD_ MD_ PY_ NAME_ CODE_ P6 P7 P8 P9"},
    {"MATERIALFLOWFINACIAL", "ID_ CD_ MD_ SHOP_ID MATERIALFLOWCOMPANY_ID INIRECIEVE INIPAY INIREMAIN "
                             "RECIEVE PAY REMAIN MAXPAY MAXRECIEVE"},
    {"BARCODETYPE", "ID_ CODE_ NAME_ STOPED"},
    {"REPAIRFAULT", "ID_ CODE_ NAME_"},
    {"PRICEPROTECT", "ID_ CODE_ NAME_"},
    {"FACTORY", "ID_ CD_ MD_ PY_ NAME_ CODE_ FACTORYCLASS_ID BOSSNAME ADDRESS TELEPHONE1 TELEPHONE2 "
                "MOBILPHONE EMAIL ZIP BLID CLID PLID STOPED POSINDEX REMARK"},
    {"BL", "ID_ CODE_ OVERDATE PHOTO"},
    {"CL", "ID_ CODE_ OVERDATE PHOTO"},
    {"PL", "ID_ CODE_ OVERDATE PHOTO"},
    {"ARE", "ID_ NAME_ CODE_"},
    {"MEMBER", "ID_"},
    {"STOCK", "ID_ CD_ MD_ CODE_ STOREHOUSE_ID GOODSID QTY"},
    {"PARTNERFINACIAL", "ID_ CD_ MD_ CODE_ SHOP_ID PARTNER_ID INIRECIEVE INIPAY INIREMAIN RECIEVE PAY "
                        "CREDITEDGE REMAIN PAYLIMITDAYS RECIEVELIMITDAYS MAXPAY MAXRECIEVE MAXDELTA "
                        "SALEPRICEID SALEDISCID"},
    {"BASEINFOEXPPROPERTIES", "ID_ BASEINFOTYPE PROPERTYNAME1 PROPERTYNAME2 PROPERTYNAME3 PROPERTYNAME4"},
    {"PRICENAMES", "ID_ CD_ MD_ NAME_ ISSYS"},
    {"DISCNAMES", "ID_ CD_ MD_ NAME_ ISSYS"},
    {"PRICEPERMIT", "USERID PRICEID"},
    {"DISCPERMIT", "USERID DISCID"},
    {"GOODSPRICES", "ID_ CD_ MD_ GOODSID PRICEID PRICE SHOPID"},
    {"GOODSDISCS", "ID_ CD_ MD_ GOODSID DISCID DISCRATE SHOPID"},
    {"GOODSBARCODES", "ID_ CD_ MD_ GOODSID BARCODETYPEID BARCODE"},
    {"GOODSPHOTO", "GOODSID PHOTO"},
    {"SEQUENCESTOCK", "ID_ CD_ MD_ STOREHOUSEID GOODSID SEQUENCECODE REMARK BATCH_ID"},
    {"STOCK_BATCH", "ID_ CD_ MD_ GOODSID INIQTY QTY COSTPRICE COSTSUM INICOSTPRICE INICOSTSUM "
                    "STOREHOUSE_ID AREA BATCH_CODE MADE_DATE OVER_DATE HELPQTY INIHELPQTY"},
    {"QSREPORT", "ID_ CD_ MD_ GOODSID CODE_ NAME_ CHECKDATE PUBLISHDATE PUBLISHDEPARTMENT PHOTO"},
    {"GOODSSTOREPLACE", "ID_ MD_ GOODSID STOREPLACE QTY INTIMES OUTTIMES"},
    {"PUSHMONEYPLAN", "ID_ NAME_ MAKERID BEGINDATE ENDDATE TYPE SHOPID REMARK"},
    {"GOODSPUSHMONEYPLAN", "ID_ GOODSID PLANID"},
    {"EMPLOYEEPUSHMONEYPLAN", "ID_ CD_ MD_ EMPLOYEEID PLANID"},
    {"BILL", "ID_ BILLDATE BILLMAKER_ID OPERATOR_ID BILLTYPE_ID CODE_ BILLSTATUS REMARK SPECIAL_ID "
             "ACCOUNT_ID POSID"},
    {"BILLDETAIL", "ID_ BILL_ID GOODS_ID BASEGOODSID ACCOUNT_ID"},
    {"CREDENCE", "ACCOUNT_ID"},
};

// One expected procedure. The two lists are held to different standards: Inputs must equal the
// declared parameters exactly, in number and order, while Outputs only have to be present among
// the declared ones.
struct ProcedureNames
{
    // Upper case as the system tables store it. The same text serves both the existence check and
    // the parameter queries.
    const char *Procedure;
    // Calls such as "SELECT * FROM P_GETPREPRICES(:AGOODSID, :AUSERID, :ASHOPID)" bind by place,
    // so the order is part of the contract. A swap of two parameters with compatible types would
    // still prepare and run, but with the values exchanged; only this list catches it. An empty
    // string means the procedure must take no input at all.
    const char *Inputs;  // in the order the services pass them
    // Order does not matter here and extra output columns are allowed. An empty string therefore
    // checks nothing about the outputs; it does not demand that the procedure has none.
    const char *Outputs; // the columns the services read
};

// Similar procedures do not share one parameter order, so copy an entry with care. P_AUDITBILL_EX
// takes ABILLID and then ISREDWORD, while P_AUDITBILL takes ISREDWORD first. P_GETPROMOTIONINFO
// starts with the goods id, whereas P_QUERYPROMOTIONGOODS starts with the shop and takes the goods
// id fourth. When a procedure gains, loses or moves an input, its entry must change together with
// the calls that pass the values by position.
const ProcedureNames kProcedures[] = {
    {"P_INSERTTMPGOODSIDS", "ASESSIONID AIDTEXT", ""},
    {"P_GOODSINFO_LIST",
     "ASESSIONID APARTNERID ASHOPID AINOUTFLAG ASTOREHOUSEID ABILLDATE ASTOCKCHECKDATE GETRECENTPRICE "
     "GETTRACKINFO GETOTHERPRICEINFO GETPROMOTIONINFO GETSTOCKINFO GETMULTIUNITINFO QTY",
     "GOODSID CODE BARCODE UNIT SPECIAL RATE GOODSNAME GOODSCLASSID GOODSCLASSNAME BASEGOODSID "
     "BASEBARCODE RECENTCOSTPRICE RETAILPRICE MEMBERPRICE TRACKEDPRICE TRACKEDDISCOUNT PREPRICE "
     "PREDISCOUNT PROMOTIONDISCOUNT PROMOTIONPRICE MINPRICE PREPRICEID PREDISCID STOCKQTY COSTPRICE "
     "SEQUENCEMANAGE EXPPROPERTY1 EXPPROPERTY2 EXPPROPERTY3 EXPPROPERTY4 MULTIUNITDESCRIPT "
     "MULTIUNITQTY COSTECC HELPUNIT HELPRATE STOCKHELPQTY PRODUCTAREA FACTORYID GUARANTEEDAYS BRAND "
     "STOREPLACE BASECODE BASEUNIT PROMOTIONID"},
    {"P_GOODSSELECTOR", "CLASSID STOREHOUSEID ISBARCODEFIRST ONLYBASEGOODS QUERYSTR ANGENCYPARTNERID ANGENCYTYPE",
     "ID_ NAME_ PY_ CODE_ BARCODE SPECIAL GOODSCLASS_ID UNIT BASEGOODSID RATE STOPED REMARK STOCKQTY "
     "SEQUENCEMANAGE BARCODE1 BARCODETYPENAME BRAND PRODUCTAREA FACTORYNAME COSTECC "
     "P0 P1 P2 P3 P4 P5 P6 P7 P8 P9 POSINDEX"},
    {"P_GETSTOCKINFO", "ABASEGOODSID ASTOREHOUSEID ADATE AQTY ABATCHID", "QTY HELPQTY COSTPRICE"},
    {"P_CREATE_GOODSINFO",
     "ANAME ACODE AUNITNAME ABARCODE ASPECIAL APYCODE AEXPPROPERTY1 AEXPPROPERTY2 AEXPPROPERTY3 "
     "AEXPPROPERTY4 AMATCHTYPE AGOODSCLASSID ACREATEIT AWARRANTY AWARNDAYS AGUARANTEEDAYS APRODUCTAREA "
     "ABRAND ARETAILPRICE ASALEPRICE AREMARK ACOSTECC ASTOREPLACE",
     "AGOODSID"},
    {"P_GETPREPRICES", "AGOODSID AUSERID ASHOPID", "PRICENAME PRICEID PRICE"},
    {"P_GETPREDISCS", "AGOODSID AUSERID ASHOPID", "DISCNAME DISCID DISCRATE"},
    {"P_BATCHSELECTOR", "AGOODSID ASTOREHOUSEID ADATE",
     "ID_ GOODSID QTY COSTPRICE COSTSUM STOREHOUSE_ID FACTORYID FACTORYNAME AREA BATCH_CODE MADE_DATE "
     "OVER_DATE COSTECC GUARANTEEDAYS STOREHOUSENAME HELPQTY PARTNERNAME BUYDATE WARNDAYS SELECTED"},
    {"P_STOREPLACEINFO", "APLACE", "LASTGOODSNAME LASTDATE TOTALQTY CLASSCOUNT"},
    {"P_GOODSSTOREPLACE", "APLACE",
     "CODE BARCODE GOODSNAME UNIT SPECIAL BRAND PRODUCTAREA STOCKQTY EXPPROPERTY1 EXPPROPERTY2 EXPPROPERTY3 "
     "EXPPROPERTY4"},
    {"P_GETPROMOTIONINFO", "AGOODSID ASHOPID ASTOREHOUSEID APARTNERID ABILLDATE",
     "APRICE ADISCOUNT APROMOTIONID AVIPONLY"},
    {"P_CANCHANGE_SEQUENCEMANAGE", "AGOODSID ANEWMANAGE", "ACANCHANGE AMESSAGE"},
    {"P_CANCHANGE_COSTECC", "AGOODSID", "ACANCHANGE AMESSAGE"},
    {"P_VALIDATEPUSHMONEYPLAN", "APLANID AGOODSID AEMPLOYEEID", "FLAG OBJECTNAME"},
    {"P_COMPANYREPORT", "",
     "EMPLOYEETOTAL PARTNERTOTAL STOREHOUSETOTAL GOODSTOTAL CASHTOTAL CASHBANKTOTAL RECEIVETOTAL "
     "PAYTOTAL COSTTOTAL PROFITTOTAL"},
    {"P_PRINTBARCODEDATA", "ASESSIONID ABILLID ABARCODETYPEID APLUSRULE AQTYKIND AQTY",
     "BARCODE NAME_ CODE_ PY_ SPECIAL CLASSNAME UNIT PRODUCTAREA BRAND SEQUENCECODE GUARANTEEDAYS "
     "MADEDATE OVERDATE RETAILPRICE SALEPRICE1 SALEPRICE2 SALEPRICE3 SALEPRICE4 P6 P7 P8 P9 REMARK "
     "PRICE QTY BILLDETAILREMARK BILLDETAILREMARK1 BILLDETAILREMARK2 BILLDETAILREMARK3 "
     "BILLDETAILREMARK4"},
    {"P_WRITEACCOUNTS",
     "ACCOUNTCODE SHOPID INIDEBIT INICREDIT DEBIT CREDIT INIFLAG INIDEBITDELTA INICREDITDELTA PARENTFLAG", ""},
    {"P_ACCOUNT_RECALC", "", ""},
    {"P_DEALWITHVIPSCORE", "CARDID BILLID DELTASCORE OPERATORID TOTALMONEY PROCESSDESCRIPT", ""},
    {"P_INI_PARTNERACCOUNT_RECALC", "ASHOPID", ""},
    {"P_SORT_RESETPOSINDEX", "ATABLENAME RESORT", ""},
    {"P_BIRTHDAY_PROMPTDATE", "ABIRTHDAY ABEFOREDAYS", "APROMPTDATE ANEWBIRTHDAY"},
    {"P_GOODSREPAIRINFO", "AGOODSID ASEQUENCECODE", "ABUYDATE AWARRANTY AINVOICE"},
    {"P_REPAIRCONTROLS",
     "SESSIONID REPAIRINDETIALIDLISTS CONTROLTYPE MODIFYREPAIRMAN REPAIRMANID MODIFYEMERGENCY EMERGENCY "
     "COMPLETELIMIT REPAIRSTARTDATE LIMITDAYS PREDAYS STOPED STOPWHY FBDATE FBOPERATORID FBTYPE LINKMAN "
     "LINKTEL LINKADDR LINKEMAIL SATISFACTION FEEDBACK",
     ""},
    {"P_REPAIR_LOADCONTROLINFO", "AREPAIRINDETAILID",
     "REPAIRMANID COMPLETELIMIT REPAIRSTARTDATE LIMITDAYS PREDAYS STOPED STOPWHY EMERGENCY"},
    {"P_BUILDUNITSRELATION_EX", "ASESSIONID AGOODSID AQTY", "RELATIONDESCRIPT QTYDESCRIPT"},
    {"UPDATEPROFILE", "AVERSION", ""},
    {"P_AUDITBILL_EX", "ABILLID ISREDWORD BILLCODE AUDITOR_ID IGNOROVERCREDIT", "ERRORTEXT"},
    {"P_AUDITBILL", "ISREDWORD ABILLID BILLCODE AUDITOR_ID IGNOROVERCREDIT", ""},
    {"P_INI_PARTNERACCOUNT_SAVE", "APARTNERID AINIPAY AINIRECEIVE ASHOPID", ""},
    {"P_GETPROMOTIONGOODS", "APROMOTIONID", "AGOODSID AGOODSNAME AGOODSUNIT ABARCODE AGOODSCODE"},
    {"P_ISGOODSINPROMOTION", "AGOODSID ASTOREHOUSEID APARTNERID", "ISINPROMOTION"},
    {"P_QUERYPROMOTIONGOODS", "ASHOPID ASTOREHOUSEID APARTNERID AGOODSID_IN APROMOTIONTYPE",
     "GOODSID GOODSCODE BARCODE GOODSNAME GOODSUNIT PRICE DISCOUNT"},
    {"P_GOODS_INPROMOTION", "AGOODSID ASHOPID ASTOREHOUSEID APARTNERID APROMOTIONTYPE",
     "AINPROMOTION APROMOTIONNAME APROMOTIONID"},
    {"P_PROMOTION_CHECK", "ASESSIONID APROMOTIONTYPE ABEGINDATE AENDDATE",
     "APROMOTIONID APROMOTIONNAME AINPROMOTION AGOODSNAME"},
};

// Splits a blank-separated list into its names, keeping their order, which the input comparison
// and the options comparison depend on. Latin-1 decoding is enough because the lists passed to it
// hold plain ASCII names; text with Chinese characters must not go through here.
QStringList Words(const char *text)
{
    // Skipping empty parts turns "" into an empty list. Without it Qt would return one empty
    // string, and P_ACCOUNT_RECALC, which has no inputs, would be compared with a list of one name
    // and fail. It also makes a doubled blank between two names harmless.
    return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

// Adds a reader for procedure signatures to the fixture, whose rows, value, exec and db the tests
// below use to reach the profile under test.
class ProfileCatalogueTest : public ProfileFixture
{
protected:
    // Reads the declared parameter names of one procedure from the Firebird system tables. The
    // kind is the value of rdb$parameter_type: 0 selects the inputs and 1 the outputs. A procedure
    // that does not exist and one without such parameters both give an empty list, so a caller
    // must check first that the procedure is there.
    QStringList parameters(const char *procedure, int kind)
    {
        // Stays a list, not a set, because the caller compares the order of the inputs as well as
        // their names.
        QStringList names;
        // Inputs and outputs are numbered separately, so the filter on the kind must go with the
        // ordering by number; the order of rows without "order by" is not guaranteed. The trim
        // removes the blanks with which Firebird may pad system names, since a padded name would
        // not equal the one in the table above. The two values follow the order of the question
        // marks: name first, then kind.
        for (const ProfileTest::Row &row : rows(QStringLiteral(
                 "select trim(rdb$parameter_name) from rdb$procedure_parameters "
                 "where rdb$procedure_name = ? and rdb$parameter_type = ? order by rdb$parameter_number"),
                 {QString::fromLatin1(procedure), kind}))
            names << row.first().toString();
        // For P_CANCHANGE_COSTECC, kind 0 should give AGOODSID alone, and kind 1 a list that holds
        // ACANCHANGE and AMESSAGE.
        return names;
    }
};

// Compares each entry of kTables with the columns that the database itself records. It looks at
// names only: types, lengths and nullability are not covered here, and only the ID_ type is
// checked further down.
TEST_F(ProfileCatalogueTest, TablesHaveTheColumnsTheServicesName)
{
    // The loop goes through the table in order, and an absent table stops it, so a failure there
    // can hide further ones in later entries.
    for (const TableNames &table : kTables) {
        // Adds the table name to the failures reported within this pass of the loop.
        SCOPED_TRACE(table.Table);
        // A set suits the check, because column positions are of no interest and each listed name
        // needs one lookup.
        QSet<QString> columns;
        // Reads the whole column list of the table once instead of sending a query per expected
        // column. Views have their columns in rdb$relation_fields too, so a view with the right
        // names would satisfy this test just as a table does.
        for (const ProfileTest::Row &row : rows(QStringLiteral(
                 "select trim(rdb$field_name) from rdb$relation_fields where rdb$relation_name = ?"),
                 {QString::fromLatin1(table.Table)}))
            columns.insert(row.first().toString());
        // No columns means that there is no relation of this name. Stopping here gives one clear
        // message; otherwise GOODS, for instance, would produce a separate failure for each of its
        // listed columns.
        ASSERT_FALSE(columns.isEmpty()) << "no table " << table.Table;
        // Columns are checked without stopping, so one run shows all the listed columns that this
        // table lacks.
        for (const QString &column : Words(table.Columns))
            EXPECT_TRUE(columns.contains(column)) << table.Table << "." << column.toStdString();
    }
}

// Guards the calling contract in both directions. Inputs are passed by position and must match
// exactly, while result columns are looked up by name and may come in another order or with
// additions. An input added at the end with a default value would leave existing calls working,
// yet it still fails here until the entry is updated.
TEST_F(ProfileCatalogueTest, ProceduresTakeTheirParametersInTheServicesOrder)
{
    // Each entry passes through three steps: the procedure exists, its inputs are equal, and its
    // outputs are contained.
    for (const ProcedureNames &procedure : kProcedures) {
        // Needed most for the input comparison, whose own message shows two lists of names but not
        // the procedure they belong to.
        SCOPED_TRACE(procedure.Procedure);
        // Must come before the parameters are read. An absent P_ACCOUNT_RECALC would give two
        // empty lists, which equal the empty lists expected of it, and the entry would pass. The
        // count separates "no parameters" from "no procedure", and ASSERT stops before misleading
        // differences are printed.
        ASSERT_EQ(value(QStringLiteral("select count(*) from rdb$procedures where rdb$procedure_name = ?"),
                        {QString::fromLatin1(procedure.Procedure)}).toInt(), 1);
        // List equality covers the number of names, their spelling and their order. P_GETPREPRICES
        // passes only with exactly AGOODSID, AUSERID, ASHOPID; the same three names in another
        // order fail.
        EXPECT_EQ(parameters(procedure.Procedure, 0), Words(procedure.Inputs));
        // Read once before the loop, so that the expected columns of this procedure share one
        // query.
        const QStringList outputs = parameters(procedure.Procedure, 1);
        // A renamed output column would not stop a "SELECT * FROM" call from preparing; the
        // trouble would appear only when a service asks the result for the old name. This check
        // finds it by name beforehand.
        for (const QString &column : Words(procedure.Outputs))
            EXPECT_TRUE(outputs.contains(column)) << column.toStdString();
    }
}

// Checks presence by name for objects that are neither tables nor procedures, and then draws one
// id to see where the main generator stands.
TEST_F(ProfileCatalogueTest, GeneratorsFunctionsDomainsAndException)
{
    // The statements write these names in mixed case, such as Gen_id(GEN_SESSIONID,1), but without
    // quotes, so the system table holds them in upper case and the comparison has to use that
    // form.
    for (const char *generator : {"GEN_QUILLMERE_ID", "GEN_SESSIONID", "GEN_POSITION"})
        EXPECT_EQ(value(QStringLiteral("select count(*) from rdb$generators where rdb$generator_name = ?"),
                        {QString::fromLatin1(generator)}).toInt(), 1) << generator;
    // The ISVALID expression of the card query calls DAYSBETWEEN, so without that function the
    // statement would not even prepare. Only the name is checked here, not the arguments or the
    // result.
    for (const char *function : {"DAYSBETWEEN", "RUPPER", "EXTRACTDATE"})
        EXPECT_EQ(value(QStringLiteral("select count(*) from rdb$functions where rdb$function_name = ?"),
                        {QString::fromLatin1(function)}).toInt(), 1) << function;
    // Firebird keeps domains in rdb$fields, together with the entries it generates itself for
    // columns declared with a plain type. Searching by the exact name finds the domain and not one
    // of those.
    for (const char *domain : {"T_KEYID", "T_ID", "T_CREATETIME", "T_MONEY"})
        EXPECT_EQ(value(QStringLiteral("select count(*) from rdb$fields where rdb$field_name = ?"),
                        {QString::fromLatin1(domain)}).toInt(), 1) << domain;

    // Ids drawn from the generator never meet the template's fixed ids.
    EXPECT_GE(value(QStringLiteral("select gen_id(gen_quillmere_id, 1) from rdb$database")).toLongLong(), 1000000);
}

// Goods are looked up by name, code and bar code (imports match on each):
// an index leads with each of these columns, so no lookup reads the table.
TEST_F(ProfileCatalogueTest, GoodsLookupsAreIndexed)
{
    // Position 0 is the first column of an index. An index on CODE_ and NAME_ together would count
    // for CODE_ but not for NAME_, as it cannot serve a search by name alone. The count must be
    // exactly 1, so a second active index that starts with the same column also fails; it would
    // add work to each write without helping the lookup. Deactivated indexes are left out because
    // the server does not use them.
    for (const char *column : {"NAME_", "CODE_", "BARCODE"})
        EXPECT_EQ(value(QStringLiteral("select count(*) from rdb$indices i join rdb$index_segments s "
                                       "on s.rdb$index_name = i.rdb$index_name and s.rdb$field_position = 0 "
                                       "where i.rdb$relation_name = 'GOODS' and s.rdb$field_name = ? "
                                       "and coalesce(i.rdb$index_inactive, 0) = 0"),
                        {QString::fromLatin1(column)}).toInt(), 1) << column;
}

// Every table carries ID_ (64-bit), CD_ and MD_, except the few whose key
// the services define otherwise.
TEST_F(ProfileCatalogueTest, EveryTableHasIdAndTimeStamps)
{
    // A name in this set skips the whole check, the time stamps as well as the id. A new table
    // without ID_, CD_ or MD_ fails until it gets the columns or is entered here, which makes each
    // exception a deliberate choice. The spelling must be that of the system tables, in upper
    // case.
    const QSet<QString> withoutId = {QStringLiteral("SELECTEDIDS"), QStringLiteral("TMPGOODSIDS"),
                                     QStringLiteral("PROMOTION_IDS"), QStringLiteral("PROCEDURES_SOURCE"),
                                     QStringLiteral("GOODSPHOTO"), QStringLiteral("VIPPHOTO"),
                                     QStringLiteral("STOCKLIMIT"), QStringLiteral("EMPLOYEEPASSWD"),
                                     QStringLiteral("VIPCARDPASSWD"),
                                     // the user a client connection serves, by its attachment
                                     QStringLiteral("CLIENTATTACHMENT"),
                                     // the ids issued to its session, by its attachment
                                     QStringLiteral("CLIENTISSUEDID"),
                                     // a posting's own work rows
                                     QStringLiteral("TMP_REPLAYSTOCK"), QStringLiteral("TMP_REPLAYLINE")};
    // Takes the tables from the database and not from kTables, so a table that the upgrade adds is
    // covered without any change here. The system flag can be null or 0 for user tables, hence the
    // coalesce, and the condition on rdb$view_blr drops views. Global temporary tables remain in
    // the result.
    const QList<ProfileTest::Row> tables = rows(QStringLiteral(
        "select trim(rdb$relation_name) from rdb$relations "
        "where coalesce(rdb$system_flag, 0) = 0 and rdb$view_blr is null"));
    // Without a lower bound, a query that returned nothing would leave the loop with no work and
    // the test would pass. More than 60 tables must be found before the result of the loop means
    // anything.
    ASSERT_GT(tables.size(), 60);
    // An exempt table ends its pass early; a table without ID_ ends the whole test.
    for (const ProfileTest::Row &table : tables) {
        // Already trimmed by the query, as both the lookup in withoutId and the column query
        // compare the full text.
        const QString name = table.first().toString();
        // The assertions below name neither the table nor its columns, so this trace is what tells
        // the reader which table failed.
        SCOPED_TRACE(name.toStdString());
        // Looks up one column of the current table and gives its Firebird type code. The checks
        // below read an invalid variant as "no such column", so a single query answers both
        // whether the column exists and what type it has.
        const auto column = [&](const char *field) {
            // A column row does not hold its type; it points through rdb$field_source to an entry
            // in rdb$fields. Following that link works alike for columns declared with a domain
            // and for those with a plain type.
            return value(QStringLiteral(
                "select f.rdb$field_type from rdb$relation_fields r join rdb$fields f "
                "on f.rdb$field_name = r.rdb$field_source where r.rdb$relation_name = ? and r.rdb$field_name = ?"),
                {name, QString::fromLatin1(field)});
        };
        // Placed before any column is queried, since tables in the set may lack ID_, and the
        // assertion on it would end the test for all the tables after them.
        if (withoutId.contains(name))
            continue;
        // Kept in a variable because its validity and its value are both needed.
        const QVariant id = column("ID_");
        // An invalid variant would turn into the number 0 below and look like a wrong type, so the
        // absence of the column is settled first.
        ASSERT_TRUE(id.isValid());
        // In rdb$field_type, 8 is a 32-bit INTEGER and 16 a 64-bit BIGINT. Ids drawn from the
        // generator are 64-bit, and a narrower column would refuse them once they passed
        // 2147483647. The comparison is exact for ARE too, so widening its id also means changing
        // this line.
        EXPECT_EQ(id.toInt(), name == QLatin1String("ARE") ? 8 : 16); // ARE keeps a 32-bit id
        // Only the presence of the two stamp columns is asked for, not their type.
        EXPECT_TRUE(column("CD_").isValid());
        EXPECT_TRUE(column("MD_").isValid());
    }
}

// Two tables hold password hashes, one for employees and one for cards, and both must follow the
// life of their owner. The ids ending in 1 have an owner and those ending in 2 have none, so each
// rule is tried with a row that must be accepted and one that must be refused. The steps build on
// each other: the owner comes first, then the hash, and the deletion last.
TEST_F(ProfileCatalogueTest, PasswordHashesLiveApartAndGoWithTheirEmployee)
{
    // The employee must exist before the hash, because the next statement refers to id 501.
    exec(QStringLiteral("insert into employees (id_, name_, canlogin) values (501, '孙七', 1)"));
    // Shows that a hash is accepted when its employee exists. Without this step, the refusal of
    // 502 below could come from a table that takes no rows at all. The text only has the shape of
    // a hash; nothing here computes or verifies one.
    exec(QStringLiteral("insert into employeepasswd (employee_id, passwd) values (501, 'pbkdf2$1$00$00')"));
    // No employee has the id 502, so the database itself must refuse the row. Otherwise a stray
    // hash could wait there and apply to an employee who was given that id later.
    EXPECT_THROW(exec(QStringLiteral("insert into employeepasswd (employee_id, passwd) values (502, 'x')")), EIBCError);
    // EMPLOYEES still has a PASSWD column, and a service statement selects it together with the
    // employee list. A hash written there would reach whoever reads that list, so the update must
    // fail although the column exists.
    EXPECT_THROW(exec(QStringLiteral("update employees set passwd = 'pbkdf2$1$00$00' where id_ = 501")), EIBCError);
    // Only the employee is deleted by the statement; removing the hash is left to the database.
    exec(QStringLiteral("delete from employees where id_ = 501"));
    // Zero rows show that the hash went with its employee. If it stayed, a later employee with the
    // id 501 would inherit the old password.
    EXPECT_EQ(value(QStringLiteral("select count(*) from employeepasswd where employee_id = 501")).toInt(), 0);
    // A card's the same: only for a card, and gone with it.
    exec(QStringLiteral("insert into vipcard (id_, name_, code_, passwd) values (601, '孙七', 'V601', '******')"));
    // The card row above was stored with a mask in its PASSWD column, while the hash goes into the
    // separate table under the card's id.
    exec(QStringLiteral("insert into vipcardpasswd (vipcard_id, passwd) values (601, 'pbkdf2$1$00$00')"));
    // Card 602 was not inserted, so this row has no owner and must be refused, just as with
    // employee 502.
    EXPECT_THROW(exec(QStringLiteral("insert into vipcardpasswd (vipcard_id, passwd) values (602, 'x')")), EIBCError);
    // Again the statement names only the owner, so the hash can disappear only through a rule of
    // the database.
    exec(QStringLiteral("delete from vipcard where id_ = 601"));
    // Nothing may be left under the id 601 once the card has gone.
    EXPECT_EQ(value(QStringLiteral("select count(*) from vipcardpasswd where vipcard_id = 601")).toInt(), 0);
}

// Covers the settings that a new profile starts with: its version, its series type and the
// complete set of options for shop 2, in their stored order.
TEST_F(ProfileCatalogueTest, ProfileSettings)
{
    // The expected text comes from the same macro as the template's version header, so a new
    // version is entered there and not here. A profile whose stored version was not raised along
    // with the header fails.
    EXPECT_EQ(value(QStringLiteral("select curvalue from sysconfig where name_ = 'ProfileVersion'")).toString(),
              QStringLiteral(QZ_TEMPLATE_VERSION));
    // CURVALUE is compared as text, so "1" must be stored exactly so; "01" would not do.
    EXPECT_EQ(value(QStringLiteral("select curvalue from sysconfig where name_ = 'ProfileSeriesType'")).toString(),
              QStringLiteral("1"));

    // The options of the DB config, one row each for shop 2.
    const QStringList options = Words(
        "BusinessOpened CanMultiInfo CanNegtiveStock DefaultTaxRate CanPrintScreen DisplayStock "
        "DisplayPartnerFinancial CanSameName CanSameCode CanSameBarCode TipWhenBelowCostPrice "
        "TipWhenOverCredit NewBillAfterPost NewBillNumberAfterPost LastOpenBusinessDateTime WarnOnStart "
        "PeromidBeginDate NewBaseInfoAfterSave NewBillAfterSave CanPriceTrack CanDiscountTrack BarCodeFirst "
        "NewRowAfterFillGoods PriceFormat QtyFormat MoneyFormat TipWhenNegativeStock PromotionPricePriority "
        "TracePricePriority PrePricePriority StorehouseControl VIPBirthPromptBeforeDays "
        "BillPrintOverLimitOption BillPrintCountForPrompt CanViewOtherBill CanModifyOtherBill "
        "ShowDetailForAssign CanSaleWithZeroCost DefaultGoodsUnit MultiUnitsMode CanSaleOverDateGoods");
    // Checks the list above before it is used. If a blank were lost where two pieces of the
    // literal meet, WarnOnStart and PeromidBeginDate would merge into one name and the count would
    // be 40. The number has to be raised or lowered with the list.
    ASSERT_EQ(options.size(), 41);
    // Keeps the order of the rows, since the comparison that follows depends on it.
    QStringList stored;
    // The filter on shop and config type separates the options from other settings in the same
    // table. Sorting by ID_ gives a fixed order, so the ids of the rows must rise in the order of
    // the list above.
    for (const ProfileTest::Row &row : rows(QStringLiteral(
             "select name_ from sysconfig where shopid = 2 and configtype = 0 order by id_")))
        stored << row.first().toString();
    // Comparing whole lists finds an option that is absent, doubled, added or out of place. The
    // spelling is compared letter for letter, so a name such as CanNegtiveStock must stay as it is
    // stored; changing it on one side alone fails.
    EXPECT_EQ(stored, options);
    // A new profile must start with business not yet opened. The query names no shop, in the same
    // way as the service statement that reads this setting.
    EXPECT_EQ(value(QStringLiteral("select curvalue from sysconfig where name_ = 'BusinessOpened'")).toString(),
              QStringLiteral("0"));
}

// Services refer to these rows by a fixed id or code, not by a search, so the rows must be in the
// profile before anyone enters data. Changing an id or code here means changing the statements
// that name it.
TEST_F(ProfileCatalogueTest, FixedRowsTheServicesRelyOn)
{
    // Shop 2 is the one that the options, the bill types and the accounts checked here belong to,
    // so the other fixed rows make sense only if it exists.
    EXPECT_EQ(value(QStringLiteral("select name_ from shop where id_ = 2")).toString(), QStringLiteral("总店"));
    // Employee 0 must be allowed to log in, so that a new profile has at least one user who can
    // enter it.
    EXPECT_EQ(value(QStringLiteral("select canlogin from employees where id_ = 0")).toInt(), 1);
    // Bill types named by id in the services' statements, with their codes.
    const QList<QPair<int, QString>> types = {
        {41, QStringLiteral("PURCHASE")},    {106, QStringLiteral("PURCHASEORDER")},
        {107, QStringLiteral("PURCHASERETURN")}, {108, QStringLiteral("SALEORDER")},
        {109, QStringLiteral("SALE")},        {110, QStringLiteral("SALERETURN")},
        {1670, QStringLiteral("RETAIL")},     {1671, QStringLiteral("RETAILRETURN")},
        {1674, QStringLiteral("MATERIALFLOWRECEIVE")}, {1675, QStringLiteral("MATERIALFLOWPAY")},
        {1676, QStringLiteral("REPAIRIN")},   {1677, QStringLiteral("DOREPAIR")},
        {1678, QStringLiteral("REPAIROVER")}};
    // Id, shop and code are tied together: id 109 must be SALE and must belong to shop 2. A bill
    // type with the right code under another id would fail, as it should, because statements that
    // name the id would then work with the wrong kind of bill.
    for (const auto &type : types)
        EXPECT_EQ(value(QStringLiteral("select code_ from billtype where id_ = ? and shop_id = 2"), {type.first}).toString(),
                  type.second) << type.first;
    // Every bill type carries a complete numbering rule.
    EXPECT_EQ(value(QStringLiteral(
        "select count(*) from billtype where prefix is null or dataformat is null or numberformat is null "
        "or delimiter1 is null or delimiter2 is null or curnumber is null")).toInt(), 0);
    // Two of the service updates choose their account by code and shop, with 1131 for what
    // partners owe and 2121 for what is owed to them. An UPDATE that matches no row raises no
    // error, so an absent account would lose the opening balance silently, and a doubled one would
    // receive it twice. Hence the count must be exactly 1.
    for (const char *code : {"1001", "1002", "1131", "2121"})
        EXPECT_EQ(value(QStringLiteral("select count(*) from account where code_ = ? and shop_id = 2"),
                        {QString::fromLatin1(code)}).toInt(), 1) << code;
    // Price kinds the services name by id.
    EXPECT_EQ(value(QStringLiteral("select count(*) from pricenames where id_ between 1 and 8")).toInt(), 8);
}

// Statements of the services as they run them (ids and texts in place of
// the values the services format in): each must prepare.
TEST_F(ProfileCatalogueTest, ServiceStatementsPrepare)
{
    // Preparing makes the server resolve tables, columns, procedures and argument counts, and it
    // runs nothing, so the deletes and updates in this list change no data. Parameter names need
    // no values either. P_DEALWITHVIPSCORE shows what this adds to the catalogue: it declares six
    // inputs but is called with five, so it prepares only while PROCESSDESCRIPT has a default. The
    // literals become QString as UTF-8, which keeps the Chinese texts intact; they must not pass
    // through Words, which decodes Latin-1.
    QStringList statements = {
        "select gen_id(gen_quillmere_id, 10) from rdb$database",
        "SELECT Gen_id(GEN_SESSIONID,1) FROM RDB$Database",
        " INSERT INTO SELECTEDIDS(SESSIONID, IDTEXT)  VALUES (:SESSIONID,:IDTEXT)",
        "DELETE FROM TMPGOODSIDS WHERE SESSIONID = 5",
        "select id_ from permit_storehouse where id_ = 0",
        "select id_ from permit_shop where id_ = 0",
        "select * from employees where 1=2",
        "select id_, code_, name_, CanLogin, Passwd, UseKey, KeyNo from Employees",
        "select e.id_, e.code_, e.name_, p.passwd, e.CanLogin from employees e "
        "left join employeepasswd p on p.employee_id = e.id_ where e.id_ = 0",
        "select curvalue from sysconfig where name_ = 'ProfileVersion'",
        "select * from printstyles where owner_name = '销售出库单'",
        "SELECT id_, cd_, md_, owner, name_, style, isdefault, owner_name FROM PrintStyles WHERE name_ = '标准样式'",
        "select count(1) as total from procedures_source",
        "select rdb$procedure_name, rdb$procedure_source from rdb$procedures",
        "select PROCEDURE_NAME, PROCEDURE_SOURCE from PROCEDURES_SOURCE",
        // Goods service.
        "SELECT A.ID_, A.BILLDATE, D.NAME_ BILLTYPENAME, B.NAME_ MAKERNAME, C.NAME_ OPERATORNAME, A.CODE_, "
        "CASE A.BILLSTATUS WHEN 0 THEN '未审核' WHEN 1 THEN '已审核' WHEN 2 THEN '已红冲' END STATE, A.REMARK "
        "FROM BILL A INNER JOIN EMPLOYEES B ON A.BILLMAKER_ID = B.ID_ INNER JOIN EMPLOYEES C ON A.OPERATOR_ID = C.ID_ "
        "INNER JOIN BILLTYPE D ON A.BILLTYPE_ID = D.ID_ INNER JOIN BILLDETAIL F ON A.ID_ = F.BILL_ID "
        "WHERE A.SPECIAL_ID IS NULL AND F.BASEGOODSID = 1",
        "SELECT A.*, B.NAME_, C.NAME_ MAKERNAME, B.BEGINDATE, B.ENDDATE, B.TYPE, B.SHOPID, B.REMARK, "
        "CASE WHEN CURRENT_DATE > B.ENDDATE THEN '已过期' WHEN CURRENT_DATE < B.BEGINDATE THEN '未开始' ELSE '有效' END STATE "
        "FROM GOODSPUSHMONEYPLAN A JOIN PUSHMONEYPLAN B ON A.PLANID = B.ID_ JOIN EMPLOYEES C ON B.MAKERID = C.ID_ "
        "WHERE A.GOODSID = 1 AND B.SHOPID = 2",
        "SELECT * FROM P_GETPROMOTIONINFO(:AGOODSID, :ASHOPID, :ASTOREHOUSEID, :APARTNERID, :ABILLDATE)",
        "SELECT * FROM P_CANCHANGE_SEQUENCEMANAGE(:AGOODSID, :ANEWMANAGE)",
        "SELECT ID_, CD_, MD_, NAME_, ISSYS FROM PRICENAMES WHERE ID_ NOT IN (5,6,7)",
        "SELECT ID_, CD_, MD_, GOODSID, DISCID, DISCRATE, SHOPID FROM GOODSDISCS WHERE SHOPID = 2 and "
        "Exists(SELECT 1 FROM GOODS WHERE GOODSDISCS.GOODSID = GOODS.ID_ AND GOODS.BASEGOODSID=1)",
        "SELECT * FROM P_GETPREPRICES(:AGOODSID, :AUSERID, :ASHOPID)",
        "SELECT * FROM P_GETPREDISCS(:AGOODSID, :AUSERID, :ASHOPID)",
        "SELECT A.ID_, A.CD_, A.MD_, A.GOODSID, A.BARCODETYPEID, A.BARCODE FROM GOODSBARCODES A "
        "JOIN GOODS B ON A.GOODSID = B.ID_ WHERE B.BASEGOODSID = 1",
        "SELECT A.ID_, A.CD_, A.MD_, A.GOODSID, A.PRICEID, A.PRICE, A.SHOPID FROM GOODSPRICES A "
        "JOIN GOODS B ON A.GOODSID = B.ID_ WHERE B.BASEGOODSID = 1 AND A.ShopId = 2",
        "SELECT GOODSID, PHOTO FROM GOODSPHOTO WHERE GOODSID = 1",
        "SELECT ID_, CD_, MD_, STOREHOUSEID, GOODSID, SEQUENCECODE, REMARK, BATCH_ID FROM SEQUENCESTOCK "
        "WHERE GoodsId = 1 AND SEQUENCECODE = 'x'",
        "SELECT * FROM P_VALIDATEPUSHMONEYPLAN(:APLANID, :AGOODSID, :AEMPLOYEEID)",
        "SELECT ID_, CD_, MD_, GOODSID, INIQTY, QTY, COSTPRICE, COSTSUM, INICOSTPRICE, INICOSTSUM, STOREHOUSE_ID, "
        "AREA, BATCH_CODE, MADE_DATE, OVER_DATE, HELPQTY, INIHELPQTY FROM STOCK_BATCH WHERE GOODSID = 1 and qty > 0",
        "SELECT * FROM P_CANCHANGE_COSTECC(:AGOODSID)",
        "SELECT * FROM P_BATCHSELECTOR(:AGOODSID, :ASTOREHOUSEID, :ADATE)",
        "SELECT ID_, CD_, MD_, GOODSID, CODE_, NAME_, CHECKDATE, PUBLISHDATE, PUBLISHDEPARTMENT, PHOTO FROM QSREPORT",
        "SELECT ID_, MD_, GOODSID, STOREPLACE, QTY, INTIMES, OUTTIMES FROM GOODSSTOREPLACE WHERE GoodsId = 1 "
        "ORDER BY (INTIMES + OUTTIMES) DESC",
        "select count(1) as cnt from billdetail where goods_id = 1",
        "delete from goods where basegoodsid = 1",
        "update goods g set g.goodsclass_id = 7 where exists  (select 1 from SELECTEDIDS s where s.sessionid = 5 "
        "and s.idtext containing '~'||cast(g.basegoodsid as varchar(20))||'~')",
        "delete from selectedids where sessionid = 5",
        "UPDATE GOODS SET BARCODE='690' where id_=1",
        "select distinct Area from stock_batch where goodsid = 1 and storehouse_id = 2",
        "select distinct BATCH_CODE from stock_batch where goodsid = 1 and storehouse_id = 2",
        "select distinct Made_Date from stock_batch where goodsid = 1 and storehouse_id = 2",
        "select distinct Over_Date from stock_batch where goodsid = 1 and storehouse_id = 2",
        "select distinct StorePlace from GoodsStorePlace where goodsid = 1",
        // The store-place dialog's selects.
        "select SUM(QTY) QTY from STOCK WHERE GOODSID=1",
        "select * from P_STOREPLACEINFO('A''1')",
        "select * from P_GOODSSTOREPLACE('A''1')",
        // Lookup service.
        "SELECT ID_, CD_, MD_, NAME_, PY_, CODE_, PARENTID FROM SYSCLASSES WHERE CLASSTYPE = 'GOODSCLASS' ORDER BY ID_",
        "SELECT A.ID_, A.CD_, A.MD_, A.PY_, A.NAME_, A.CODE_, B.RECIEVE, B.PAY, B.RECIEVE - B.PAY DELTARECIEVE, "
        "A.P6, A.P7, A.P8, A.P9 FROM MATERIALFLOWCOMPANY A LEFT JOIN MATERIALFLOWFINACIAL B "
        "ON B.MATERIALFLOWCOMPANY_ID = A.ID_ AND B.SHOP_ID = :ASHOPID ORDER BY A.ID_",
        "SELECT A.ID_, A.NAME_, A.PY_, A.CODE_, A.BARCODE, A.SPECIAL, A.GOODSCLASS_ID, A.UNIT, A.BASEGOODSID, "
        "A.RATE, A.STOPED, A.COSTECC, A.REMARK, COALESCE(SUM(B.QTY)/A.RATE, 0) STOCKQTY, A.SEQUENCEMANAGE, "
        "A.P0, A.P1, A.P2, A.P3, A.P4, A.P5, A.P6, A.P7, A.P8, A.P9, A.POSINDEX FROM GOODS A "
        "LEFT JOIN STOCK B ON A.BASEGOODSID = B.GOODSID AND B.STOREHOUSE_ID = :ASTOREHOUSEID "
        "GROUP BY A.ID_, A.NAME_, A.PY_, A.CODE_, A.BARCODE, A.SPECIAL, A.GOODSCLASS_ID, A.UNIT, A.BASEGOODSID, "
        "A.RATE, A.STOPED, A.COSTECC, A.REMARK, A.SEQUENCEMANAGE, A.P0, A.P1, A.P2, A.P3, A.P4, A.P5, A.P6, "
        "A.P7, A.P8, A.P9, A.POSINDEX ORDER BY A.POSINDEX",
        "SELECT ID_, CD_, MD_, NAME_, CODE_, PREFIX, PY_ FROM BILLTYPE ORDER BY NAME_",
        "SELECT ID_, CD_, MD_, NAME_, PY_, CODE_, Department_Id, POSINDEX, p0, p1, p2, p3, p4, p5, p6, p7, p8, p9 "
        "FROM EMPLOYEES ORDER BY ID_",
        "SELECT ID_, CD_, MD_, PY_, NAME_, CODE_ FROM PARTNER",
        "SELECT ID_, CD_, MD_, NAME_, PY_, CODE_ FROM POS",
        "SELECT ID_, CD_, MD_, NAME_, PY_, CODE_ FROM SHOP",
        "SELECT ID_, CD_, MD_, NAME_, PY_, CODE_, STOREHOUSECLASS_ID, POSINDEX, p0, p1, p2, p3, p4, p5, p6, p7, "
        "p8, p9 FROM STOREHOUSE WHERE ID_ > 0 ORDER BY ID_",
        "SELECT ID_, CD_, MD_, NAME_, PY_, CODE_, PARENT_ID, TOTALREMAIN, INIREMAIN FROM ACCOUNT",
        "SELECT ID_, CD_, MD_, NAME_, PY_, CODE_, RATE, BARCODE, SPECIAL, GOODSCLASS_ID, STOPED, UNIT, "
        "BASEGOODSID, SEQUENCEMANAGE, P0, P1, P2, P3, P4, P5, P6, P7, P8, P9, posindex, costecc FROM GOODS "
        "ORDER BY POSINDEX",
        "SELECT ID_, CD_, MD_, NAME_, PY_, CODE_, PARENTID FROM DEPARTMENT ORDER BY ID_",
        "SELECT ID_, CD_, MD_, CODE_, PY_, NAME_, SHOP_ID, ACCOUNT_ID, STOPED, IsDefault, REMARK FROM PAYMENTTYPE",
        "SELECT A.ID_, A.CD_, A.MD_, A.PY_, A.NAME_, A.CODE_, A.PARTNERCLASS_ID, A.POSINDEX, B.RECIEVE, B.PAY, "
        "B.RECIEVE - B.PAY DELTARECIEVE, B.RECIEVELIMITDAYS, B.PAYLIMITDAYS, A.p6, A.p7, A.p8, A.p9, A.MAKERID "
        "FROM PARTNER A LEFT JOIN PARTNERFINACIAL B ON B.PARTNER_ID = A.ID_ AND B.SHOP_ID = :ASHOPID ORDER BY A.ID_",
        "SELECT ID_, CD_, MD_, NAME_, CANSCORE, PARENT_ID, PROMOTIONTYPE, DISCOUNTTYPE, PREDISCRATE, DISCOUNTRATE, "
        "SCORETYPE, MONEYSTANDARD, SCORESTANDARD, REMARK FROM VIPCARDCLASS",
        "SELECT ID_, BASEINFOTYPE, PROPERTYNAME1, PROPERTYNAME2, PROPERTYNAME3, PROPERTYNAME4 FROM BASEINFOEXPPROPERTIES",
        "SELECT ID_, CD_, MD_, CODE_, SHOP_ID, PARTNER_ID, INIRECIEVE, INIPAY, INIREMAIN, RECIEVE, PAY, CREDITEDGE, "
        "REMAIN, PAYLIMITDAYS, RECIEVELIMITDAYS, MAXPAY, MAXRECIEVE, SALEPRICEID, SALEDISCID FROM PARTNERFINACIAL",
        "SELECT ID_, CD_, MD_, NAME_, ISSYS FROM PRICENAMES WHERE Exists(SELECT 1 FROM PRICEPERMIT WHERE "
        "PRICENAMES.ID_ = PRICEPERMIT.PRICEID AND PRICEPERMIT.USERID = 5)",
        "SELECT ID_, CD_, MD_, NAME_, ISSYS FROM DISCNAMES WHERE Exists(SELECT 1 FROM DISCPERMIT WHERE "
        "DISCNAMES.ID_ = DISCPERMIT.DISCID AND DISCPERMIT.USERID = 5)",
        "SELECT * FROM P_GOODSSELECTOR(0,0,0,0,'abc',0,0)",
        "SELECT ID_, CD_, MD_, PY_, NAME_, CODE_, FACTORYCLASS_ID FROM FACTORY",
        // Base-information service.
        "SELECT ID_, CD_, MD_, NAME_, PY_, CODE_, BARCODE, SPECIAL, GOODSCLASS_ID, COSTECC, RECENTPRICE, UNIT, "
        "BASEGOODSID, RATE, STOREPLACE, STOPED, SEQUENCEMANAGE, VIPSCORERATE, POSINDEX, REMARK, GUARANTEEDAYS, "
        "WARNDAYS, BRAND, PRODUCTAREA, P0, P1, P2, P3, P4, P5, P6, P7, P8, P9, "
        "(SELECT NAME_ FROM FACTORY WHERE ID_ = GOODS.FACTORYID) FACTORYNAME, "
        "CASE WHEN PHOTO IS NULL THEN 0 ELSE 1 END HASPHOTO, PHOTO "
        "FROM GOODS LEFT JOIN GOODSPHOTO ON GOODS.ID_ = GOODSPHOTO.GOODSID",
        "SELECT A.*, B.PRICE FROM GOODS A LEFT JOIN GOODSPRICES B ON A.ID_ = B.GOODSID AND B.PRICEID = 7 "
        "AND B.SHOPID = :ASHOPID WHERE A.id_ = 1",
        "SELECT P.*, (SELECT CODE_ FROM BL WHERE BL.ID_ = P.BLID) BLCODE, (SELECT CODE_ FROM CL WHERE CL.ID_ = P.CLID) "
        "CLCODE FROM PARTNER P",
        "SELECT F.*, (SELECT CODE_ FROM BL WHERE BL.ID_ = F.BLID) BLCODE, (SELECT CODE_ FROM CL WHERE CL.ID_ = F.CLID) "
        "CLCODE, (SELECT CODE_ FROM PL WHERE PL.ID_ = F.PLID) PLCODE FROM FACTORY F",
        "SELECT V.*, CASE WHEN DAYSBETWEEN(CURRENT_DATE, CAST(VALIDITYDATE AS DATE)) >=0 THEN 1 ELSE 0 END ISVALID "
        "FROM VIPCARD V",
        "SELECT A.*, B.CANSCORE FROM VIPCARD A INNER JOIN VIPCARDCLASS B ON A.VIPCARDCLASS_ID=B.ID_",
        "SELECT A.ID_, A.CD_, A.MD_, A.EMPLOYEEID, A.PLANID, B.NAME_, C.NAME_ MAKERNAME, B.BEGINDATE, B.ENDDATE, "
        "B.TYPE, B.SHOPID, B.REMARK FROM EMPLOYEEPUSHMONEYPLAN A JOIN PUSHMONEYPLAN B ON A.PLANID = B.ID_ "
        "LEFT JOIN EMPLOYEES C ON B.MAKERID = C.ID_ WHERE A.EMPLOYEEID = 1 AND B.SHOPID = 2",
        "SELECT COUNT(1) A FROM BILL WHERE Code_ <> '' AND PosId = 1",
        "select account_id from bill  where account_id = :accountid union all select account_id from credence "
        "where account_id = :accountid union all select account_id from paymenttype where account_id = :accountid",
        "SELECT ID_, PARENT_ID, NAME_, CODE_ FROM ACCOUNT A WHERE EXISTS(SELECT 1 FROM ACCOUNT B WHERE B.PARENT_ID = A.ID_)",
        "SELECT DISTINCT STOREPLACE FROM GOODSSTOREPLACE",
        "SELECT DISTINCT UNIT FROM GOODS ORDER BY UNIT",
        "select sum(coalesce(IniRecieve, 0)) as IniReceive, sum(coalesce(IniPay, 0)) as IniPay from PartnerFinacial "
        "where Shop_Id=:ShopId",
        "select first 1 NAME_, CODE_ from vipcard where coalesce(BIRTHPROMPT, 0) = 1 and exists (SELECT APROMPTDATE, "
        "ANEWBIRTHDAY FROM P_BIRTHDAY_PROMPTDATE(vipcard.BIRTHDAY, :ABEFOREDAYS) where apromptdate <= current_date "
        "and current_date <= anewbirthday)",
        "SELECT B.*, S.ID_ CLASSID, S.NAME_ CLASSNAME, "
        "(SELECT PRICE FROM GOODSPRICES P WHERE P.GOODSID = B.ID_ AND P.PRICEID = 6 AND P.SHOPID = 2) RETAILPRICE, "
        "(SELECT DISCRATE FROM GOODSDISCS D WHERE D.GOODSID = B.ID_ AND D.DISCID = 1 AND D.SHOPID = 2) DISCRATE1 "
        "FROM GOODS B LEFT JOIN SYSCLASSES S ON S.ID_ = B.GOODSCLASS_ID WHERE (B.ID_ = B.BASEGOODSID)",
        "SELECT B.*, F.*, S.NAME_ CLASSNAME, CASE WHEN F.SALEPRICEID = 0 THEN '不使用预设售价' ELSE C.NAME_ END "
        "SALESOLUTION, CASE WHEN F.SALEDISCID = 0 THEN '不使用预设折扣' ELSE D.NAME_ END DISCOUNTSOLUTION "
        "FROM PARTNER B LEFT JOIN PARTNERFINACIAL F ON F.PARTNER_ID = B.ID_ LEFT JOIN SYSCLASSES S "
        "ON S.ID_ = B.PARTNERCLASS_ID LEFT JOIN PRICENAMES C ON C.ID_ = F.SALEPRICEID LEFT JOIN DISCNAMES D "
        "ON D.ID_ = F.SALEDISCID",
        "SELECT B.*, S.NAME_ CLASSNAME FROM REPAIRFAULT B LEFT JOIN SYSCLASSES S ON S.ID_ = B.REPAIRFAULTCLASSID",
        "SELECT B.*, S.ID_ CLASSID, S.NAME_ CLASSNAME FROM EMPLOYEES B LEFT JOIN DEPARTMENT S ON S.ID_ = B.DEPARTMENT_ID",
        "SELECT B.*, S.ID_ CLASSID, S.NAME_ CLASSNAME, P.NAME_ PARTNERNAME FROM VIPCARD B LEFT JOIN VIPCARDCLASS S "
        "ON S.ID_ = B.VIPCARDCLASS_ID LEFT JOIN PARTNER P ON P.ID_ = B.PARTNERID",
        "SELECT * FROM P_GOODSINFO_LIST(:ASESSIONID, :APARTNERID, :ASHOPID, :AINOUTFLAG, :ASTOREHOUSEID, :ABILLDATE, "
        ":ASTOCKCHECKDATE, :GETRECENTPRICE, :GETTRACKINFO, :GETOTHERPRICEINFO, :GETPROMOTIONINFO, :GETSTOCKINFO, "
        ":GETMULTIUNITINFO, :QTY)",
        "SELECT * FROM P_COMPANYREPORT",
        "SELECT * FROM P_GETSTOCKINFO(:ABASEGOODSID, :ASTOREHOUSEID, :ADATE, :AQTY, :ABATCHID)",
        "SELECT * FROM P_PRINTBARCODEDATA(:ASESSIONID, :ABILLID, :ABARCODETYPEID, :APLUSRULE, :AQTYKIND, :AQTY)",
        "SELECT * FROM P_CREATE_GOODSINFO(:ANAME, :ACODE, :AUNITNAME, :ABARCODE, :ASPECIAL, :APYCODE, :AEXPPROPERTY1, "
        ":AEXPPROPERTY2, :AEXPPROPERTY3, :AEXPPROPERTY4, :AMATCHTYPE, :AGOODSCLASSID, :ACREATEIT, :AWARRANTY, "
        ":AWARNDAYS, :AGUARANTEEDAYS, :APRODUCTAREA, :ABRAND, :ARETAILPRICE, :ASALEPRICE, :AREMARK, :ACOSTECC, :ASTOREPLACE)",
        "MERGE INTO EMPLOYEEPASSWD P USING (SELECT ID_ FROM EMPLOYEES WHERE ID_ = :ID) E ON P.EMPLOYEE_ID = E.ID_ "
        "WHEN MATCHED THEN UPDATE SET PASSWD = :PASSWD "
        "WHEN NOT MATCHED THEN INSERT (EMPLOYEE_ID, PASSWD) VALUES (E.ID_, :PASSWD)",
        "UPDATE ACCOUNT SET INICredit = :INICREDITVALUE, INIREMAIN = :INICREDITVALUE - DEBIT WHERE CODE_ = '2121' "
        "AND SHOP_ID = :SHOPID",
        "UPDATE ACCOUNT SET INIDEBIT = :INIDEBITVALUE, INIREMAIN = :INIDEBITVALUE - INICREDIT WHERE CODE_ = '1131' "
        "AND SHOP_ID = :SHOPID",
        "INSERT INTO SELECTEDIDS(SESSIONID, IDTEXT) VALUES (:SESSIONID,:IDTEXT)",
        "DELETE FROM PARTNERFINACIAL WHERE PARTNER_ID = :APARTNER_ID",
        "EXECUTE PROCEDURE P_WRITEACCOUNTS(:ACCOUNTCODE, :SHOPID, :INIDEBIT, :INICREDIT, :DEBIT, :CREDIT, :INIFLAG, "
        ":INIDEBITDELTA, :INICREDITDELTA, :PARENTFLAG)",
        "EXECUTE PROCEDURE P_ACCOUNT_RECALC",
        "EXECUTE PROCEDURE P_DEALWITHVIPSCORE(:CARDID, :BILLID, :DELTASCORE, :OPERATORID, :TOTALMONEY)",
        "EXECUTE PROCEDURE P_INSERTTMPGOODSIDS(:ASESSIONID, :AIDTEXT)",
        "EXECUTE PROCEDURE P_INI_PARTNERACCOUNT_RECALC(:ASHOPID)",
        "EXECUTE PROCEDURE P_SORT_RESETPOSINDEX(:ATABLENAME, :RESORT)",
        "select count(1) as cnt from GOODS where id_ = 1",
        "select count(1) as cnt from PAYMENTTYPE where code_ = 'x' and shop_id = 2",
        "select max(posindex) from GOODS where posindex is not null",
        "SELECT * FROM GOODS WHERE Id_ = BaseGoodsId AND (UPPER(NAME_) LIKE '%AB%' OR UPPER(PY_) LIKE '%AB%' "
        "OR UPPER(CODE_) LIKE '%AB%' OR UPPER(BARCODE) LIKE '%AB%')",
        "select * from SysConfig where Name_ = 'BusinessOpened'",
        "delete from partner where id_ = 1",
        "delete from bl where id_ = 1",
        "delete from cl where id_ = 1",
        "delete from pl where id_ = 1",
        "delete from factory where id_ = 1",
        "delete from MaterialFlowCompany where id_ = 1",
        "select Id_ from Account where Parent_Id in(1,2)",
        "select 1 as cnt from Account where id_= 1  and id_ in (1,2)",
        "SELECT 1 FROM PAYMENTTYPE WHERE ACCOUNT_ID=1",
        "SELECT 1 FROM BILLDETAIL WHERE ACCOUNT_ID=1",
        "SELECT 1 FROM BILL WHERE ACCOUNT_ID=1",
        "SELECT * FROM MONTHBALANCE WHERE HistoryId = 1 AND ID_ IN (1)",
        "SELECT 1 FROM VIPCARD A WHERE ID_=1 AND EXISTS(SELECT 1 FROM VIPSCOREHISTORY B WHERE A.ID_=B.CARDID)",
        "Select Sum(DeltaScore) PreScore from VIPSCOREHISTORY where cd_ <'2024-01-01' and CardId=1",
        "delete from VipCardClass where id_ = 1",
        "delete from VipCard where id_ = 1",
        "SELECT * FROM VIPCARD WHERE coalesce(BIRTHPROMPT, 0) = 1  AND  exists  (SELECT APROMPTDATE, ANEWBIRTHDAY "
        "FROM P_BIRTHDAY_PROMPTDATE(vipcard.BIRTHDAY, 5)  where apromptdate <= current_date and current_date <= "
        "anewbirthday)",
        "SELECT * FROM VIPPHOTO WHERE VIPID = 1",
        "SELECT * FROM P_GOODSREPAIRINFO(:AGOODSID, :ASEQUENCECODE)",
        "SELECT * FROM P_REPAIR_LOADCONTROLINFO(:AREPAIRINDETAILID)",
    };
    // The base-information registry loads "select id_, code_, name_" of
    // these tables.
    for (const char *table : {"Company", "Department", "Employees", "SYSCLASSES", "Goods", "Partner",
                              "Storehouse", "Account", "PaymentType", "VIPCardClass", "VIPCARD", "VIPCardScore",
                              "Shop", "BillType", "Pos", "MaterialFlowCompany", "BarCodeType", "RepairFault",
                              "PRICEPROTECT", "FACTORY"})
        statements << QStringLiteral("select id_, code_, name_ from ") + QLatin1String(table);

    // Runs over the written statements and the twenty selects generated from table names just
    // above.
    for (const QString &sql : statements) {
        // A new query object for each statement, so that a failed Prepare leaves no state behind
        // for the next one.
        TIBCQuery query(db());
        // The text goes in unchanged, colon parameters included, so it is the query class that has
        // to recognise them, as it does for the services.
        query.SetSQL(sql);
        // The exception is caught inside the loop so that one bad statement does not end the test.
        // After a change to the schema, a single run then lists all the statements it broke.
        try {
            // Stops at this step on purpose: opening or executing would need parameter values and
            // would let the deletes take effect.
            query.Prepare();
        } catch (const EIBCError &error) {
            // Records the failure and lets the loop go on. The message carries the full statement
            // and the server's reason, as no trace is set here and the line number would be the
            // same for every statement.
            ADD_FAILURE() << sql.toStdString() << "\n" << error.Message().toStdString();
        }
    }
}
