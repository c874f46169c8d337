/* Posting rules of profiles made before the template's: run by the
   profile upgrade (as "postingrules.sql") once the profile's tables and
   checks are the template's, before it brings in the template's rules the
   profile lacks (qzTemplateRows.h). The template's own rules are in
   Scripts/95_TemplateData.sql and Scripts/96_*.sql; this file only
   rewrites what older rules meant otherwise, and does nothing on rules
   that are already the template's.

   Sales income (5101) and the cost of agency and price-protected goods
   (5401) were the bill's whole money ('TOTAL'); they are now the money less
   the output or input tax of the lines ('NET'), the tax going to 应交税金
   2171 by its own rule ('TAX'), so a profile's TOTAL rule of those accounts
   becomes NET before the TAX rules are added beside it. */

UPDATE BILLPOSTRULE SET ITEM = 'NET'
  WHERE ITEM = 'TOTAL' AND ACCOUNTCODE = '5101'
    AND BILLTYPECODE IN ('SALE', 'SALERETURN', 'SALEANDRETURN', 'RETAIL', 'RETAILRETURN', 'ANGENCYOUTCONFIRM',
                         'SALEPRICEPROTECT');
UPDATE BILLPOSTRULE SET ITEM = 'NET'
  WHERE ITEM = 'TOTAL' AND ACCOUNTCODE = '5401' AND BILLTYPECODE IN ('ANGENCYINCONFIRM', 'PURCHASEPRICEPROTECT');

COMMIT;
