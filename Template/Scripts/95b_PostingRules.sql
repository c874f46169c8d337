/* What goods bills book beyond their goods and their partner's money
   (BILLPOSTRULE, see 50_BillsAndStock.sql). Written so that it can run
   again on a profile that has the rules already: the profile upgrade runs
   this file (as "postingrules.sql") on profiles made before them, once
   their tables and checks are the template's.

   - Sales income (5101) is the money less the output tax of the lines
     (NET); the tax goes to 应交税金 2171: output tax of goods sold on its
     credit side, input tax of goods bought on its debit side (TAX; a line
     taken back the other way counts against it). So for every bill whose
     lines carry tax: goods received to sell and settled with their owner
     (ANGENCYINCONFIRM) cost 5401 the money less tax, the input tax on
     2171's debit side; goods given to sell and settled as a sale
     (ANGENCYOUTCONFIRM) are income 5101 less the output tax; what a vendor
     pays back for goods whose price fell (PURCHASEPRICEPROTECT) lowers the
     cost of sales by the money less tax and the input tax by its tax
     (2171's credit side); what the shop pays back to a customer
     (SALEPRICEPROTECT) lowers the income by the money less tax and the
     output tax by its tax (2171's debit side).
   - Money a logistics company collects (sales, purchase returns) or pays
     (purchases, sale returns) on the bill's behalf is its receivable on
     1131 or its payable on 2121, not the partner's (MFLEFT).
   - Freight (the lines' TOTALMONEY3, together the bill's TOTALMONEY1) is
     owed to the carrier (VENDOR_ID) on 2121: goods bought carry it in
     their cost (FREIGHTCOST: booked with the cost in), any other goods
     bill books it as a selling expense 5501 (FREIGHT).
   - Goods bought or returned to the vendor at a price other than their
     cost: the difference goes to the cost of sales 5401 (PRICEDIFF), on
     the debit side when the goods cost more than the money, on the credit
     side when less. */

UPDATE BILLPOSTRULE SET ITEM = 'NET'
  WHERE ITEM = 'TOTAL' AND ACCOUNTCODE = '5101'
    AND BILLTYPECODE IN ('SALE', 'SALERETURN', 'SALEANDRETURN', 'RETAIL', 'RETAILRETURN', 'ANGENCYOUTCONFIRM',
                         'SALEPRICEPROTECT');
UPDATE BILLPOSTRULE SET ITEM = 'NET'
  WHERE ITEM = 'TOTAL' AND ACCOUNTCODE = '5401' AND BILLTYPECODE IN ('ANGENCYINCONFIRM', 'PURCHASEPRICEPROTECT');

MERGE INTO BILLPOSTRULE R
  USING (SELECT ID_, TRIM(C) C, TRIM(I) I, NULLIF(TRIM(A), '') A, S FROM (
              SELECT 5801 AS ID_, 'PURCHASE' AS C, 'TAX' AS I, '2171' AS A, 1 AS S FROM RDB$DATABASE
    UNION ALL SELECT 5802, 'PURCHASERETURN', 'TAX', '2171', -1 FROM RDB$DATABASE
    UNION ALL SELECT 5803, 'SALE', 'TAX', '2171', -1 FROM RDB$DATABASE
    UNION ALL SELECT 5804, 'SALERETURN', 'TAX', '2171', 1 FROM RDB$DATABASE
    UNION ALL SELECT 5805, 'SALEANDRETURN', 'TAX', '2171', -1 FROM RDB$DATABASE
    UNION ALL SELECT 5806, 'RETAIL', 'TAX', '2171', -1 FROM RDB$DATABASE
    UNION ALL SELECT 5807, 'RETAILRETURN', 'TAX', '2171', 1 FROM RDB$DATABASE
    UNION ALL SELECT 5851, 'ANGENCYINCONFIRM', 'TAX', '2171', 1 FROM RDB$DATABASE
    UNION ALL SELECT 5852, 'ANGENCYOUTCONFIRM', 'TAX', '2171', -1 FROM RDB$DATABASE
    UNION ALL SELECT 5853, 'PURCHASEPRICEPROTECT', 'TAX', '2171', -1 FROM RDB$DATABASE
    UNION ALL SELECT 5854, 'SALEPRICEPROTECT', 'TAX', '2171', 1 FROM RDB$DATABASE
    UNION ALL SELECT 5811, 'SALE', 'MFLEFT', '1131', 1 FROM RDB$DATABASE
    UNION ALL SELECT 5812, 'SALEANDRETURN', 'MFLEFT', '1131', 1 FROM RDB$DATABASE
    UNION ALL SELECT 5813, 'PURCHASERETURN', 'MFLEFT', '1131', 1 FROM RDB$DATABASE
    UNION ALL SELECT 5814, 'PURCHASE', 'MFLEFT', '2121', -1 FROM RDB$DATABASE
    UNION ALL SELECT 5815, 'SALERETURN', 'MFLEFT', '2121', -1 FROM RDB$DATABASE
    UNION ALL SELECT 5821, 'PURCHASE', 'FREIGHTCOST', '1243', 1 FROM RDB$DATABASE
    UNION ALL SELECT 5822, 'PURCHASE', 'FREIGHT', '2121', -1 FROM RDB$DATABASE
    UNION ALL SELECT 5823, 'PURCHASERETURN', 'FREIGHT', '5501', 1 FROM RDB$DATABASE
    UNION ALL SELECT 5824, 'PURCHASERETURN', 'FREIGHT', '2121', -1 FROM RDB$DATABASE
    UNION ALL SELECT 5825, 'SALE', 'FREIGHT', '5501', 1 FROM RDB$DATABASE
    UNION ALL SELECT 5826, 'SALE', 'FREIGHT', '2121', -1 FROM RDB$DATABASE
    UNION ALL SELECT 5827, 'SALERETURN', 'FREIGHT', '5501', 1 FROM RDB$DATABASE
    UNION ALL SELECT 5828, 'SALERETURN', 'FREIGHT', '2121', -1 FROM RDB$DATABASE
    UNION ALL SELECT 5829, 'SALEANDRETURN', 'FREIGHT', '5501', 1 FROM RDB$DATABASE
    UNION ALL SELECT 5830, 'SALEANDRETURN', 'FREIGHT', '2121', -1 FROM RDB$DATABASE
    UNION ALL SELECT 5841, 'PURCHASE', 'PRICEDIFF', '5401', 1 FROM RDB$DATABASE
    UNION ALL SELECT 5842, 'PURCHASERETURN', 'PRICEDIFF', '5401', 1 FROM RDB$DATABASE
  ) T) N
  ON R.ID_ = N.ID_
  WHEN MATCHED THEN UPDATE SET BILLTYPECODE = N.C, ITEM = N.I, ACCOUNTCODE = N.A, SIGN = N.S
  WHEN NOT MATCHED THEN INSERT (ID_, BILLTYPECODE, ITEM, ACCOUNTCODE, SIGN) VALUES (N.ID_, N.C, N.I, N.A, N.S);

COMMIT;
