/*
 * Repair service: known faults and the control data of repair tasks.
 *
 * A repair task is one line of a repair take-in bill (bill type
 * 'REPAIRIN'); the repair bill (1677, 'DOREPAIR') and the hand-back bill
 * (1678, 'REPAIROVER') of a task carry the take-in bill in REFBILL_ID and
 * the task's line in REFORDERBILL_ID. Repair types: 0 自修, 1 送修,
 * 2 上门维修, 3 整机更换. Urgency: 0 一般, 1 缓慢, 2 紧急.
 */

/* Known faults with a description, a handling suggestion, a suggested
   repair type and an estimated fee; their classes are SYSCLASSES rows of
   CLASSTYPE 'REPAIRFAULTCLASS'. */
CREATE TABLE REPAIRFAULT (
  ID_            T_KEYID NOT NULL,
  CD_            T_CREATETIME,
  MD_            T_CREATETIME,
  NAME_          T_NAME NOT NULL,
  PY_            T_PY,
  CODE_          T_CODE,
  REPAIRFAULTCLASSID T_ID,
  ERRORDESC      VARCHAR(2000),
  SUGGEST        VARCHAR(2000),
  REPAIRTYPE     T_FLAG,
  FEE            T_FLOAT,
  SHOP_ID        T_ID,
  REMARK         T_REMARK,
  CONSTRAINT PK_REPAIRFAULT PRIMARY KEY (ID_)
);

/* Control data of repair tasks (REPAIRINDETIALID = the take-in line).
   CONTROLTYPE 0: the dispatch of the task (one row per task): repair man,
   urgency, start date and, with COMPLETELIMIT = 1, the days within which
   it is to be finished (LIMITDAYS) and when to warn before (PREDAYS).
   CONTROLTYPE 1: the stop state of the task (one row per task): STOPED 1
   stopped with the reason STOPWHY, 0 restarted.
   CONTROLTYPE 2: one row per customer visit: date, employee, kind (0
   telephone, 1 text message, 2 in person, 3 e-mail), the person visited
   and how satisfied he was (0 very .. 3 very dissatisfied). */
CREATE TABLE REPAIRCONTROL (
  ID_            T_KEYID NOT NULL,
  CD_            T_CREATETIME,
  MD_            T_CREATETIME,
  REPAIRINDETIALID T_ID NOT NULL,
  CONTROLTYPE    T_FLAG NOT NULL,
  REPAIRMANID    T_ID,
  EMERGENCY      T_FLAG,
  COMPLETELIMIT  T_FLAG,
  REPAIRSTARTDATE TIMESTAMP,
  LIMITDAYS      T_FLOAT,
  PREDAYS        T_FLOAT,
  STOPED         T_FLAG,
  STOPWHY        VARCHAR(4000),
  FBDATE         TIMESTAMP,
  FBOPERATORID   T_ID,
  FBTYPE         T_FLAG,
  LINKMAN        VARCHAR(100),
  LINKTEL        T_SHORTTEXT,
  LINKADDR       T_TEXT,
  LINKEMAIL      T_TEXT,
  SATISFACTION   T_FLAG,
  FEEDBACK       VARCHAR(4000),
  CONSTRAINT PK_REPAIRCONTROL PRIMARY KEY (ID_)
);
CREATE INDEX IDX_REPAIRCONTROL_DETAIL ON REPAIRCONTROL (REPAIRINDETIALID, CONTROLTYPE);

COMMIT;
