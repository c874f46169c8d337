// Saving and posting bills through the bill service over 127.0.0.1, with
// the server's own data module on a copy of the demo profile grown to
// 1,000,000 stock movements (QZ_BENCH_MOVEMENTS, for a quick run; the
// later bills of 可乐 are a hundredth of them, at most 10,000):
//
//   RawInsertBill/lines   the yardstick: the same rows as a saved bill (one
//                         BILL row and 2 or 10 lines) inserted through
//                         prepared statements and committed, on the same
//                         database
//   SaveAndPost/lines/threads
//                         a purchase of 2 or 10 lines saved with its code,
//                         checked and posted, as the bill form does it
//                         (SaveBillData, PreparePostBill, PostBill), from 1
//                         and 50 clients; lock_timeouts counts the calls
//                         that gave up on a server lock
//   SaveBill              the 10-line purchase saved with its code by one
//                         client, not posted: the save's share
//   PostingProcedure/0,1  the profile's posting procedure alone on the
//                         database, for a 10-line purchase (0) and a
//                         10-line sale (1) of 可乐 and 矿泉水 saved before
//                         the clock runs: the work a posting does under
//                         the server's locks, without the remote call
//   ClerksPost/0,1        six clients saving, checking and posting 2-line
//                         purchases as SaveAndPost does, each bill dated
//                         now to the second as it is saved and with an id
//                         of its client's own range: of the same two goods
//                         on every bill (0) beside two goods of each
//                         client's own (1), in the same run; cpu_ms is the
//                         program's processor time a bill (server, engine
//                         and clients), back_dated the bills of the run
//                         that counted before a movement of their goods
//                         posted ahead of them (and so took it back)
//   BackDatedPost         a purchase of 可乐 dated two days back posted by
//                         the profile's procedure: the later movements of
//                         可乐 are taken back and put again with their
//                         costs; later_movements counts them as the
//                         posting finds them (the profile's and those the
//                         benchmarks before it posted)
//   StatementsPerBill     what the three calls of a 2-line purchase run on
//                         the database, by the layer's statement monitor:
//                         statements executed and transactions started
//                         per call; and the pages the engine wrote to the
//                         database file meanwhile, by its own statistics
//                         (MON$IO_STATS), each one a synchronous write
//                         with forced writes
//
// A whole server lock comes free 10 ms after its release, so it passes at
// most 100 pieces of work a second; a key of one (one bill's) is free at
// once. Saves, checks and postings of different bills hold different keys
// and run side by side; the postings pass one at a time through the
// posting lock, so at most 1000 / (10 + W) bills a second are posted
// however many clients there are, W being a posting's milliseconds under
// that lock (P_AUDITBILL_EX and its commit). Each save with its code
// passes the code lock the same way. SaveAndPost reports the W of both as
// the server measured them during the run (W_post_ms, W_code_ms), the
// bills a second the posting lock lets through at most (ceiling_per_s),
// the bills a second posted (bills_per_s) and their share of the ceiling
// (of_ceiling), both over the same stretch of time: from the moment every
// client starts to the last client's last bill. Google Benchmark's own
// items_per_second divides by the clients' average time, which is shorter
// than the run when the clients end one after the other (by a third with
// 50 clients posting one bill each), and came out above the ceiling. Each
// call's time as its client waited for it: save_ms, prepare_ms, post_ms.
//
// Figures of a 2-line purchase (Release, GCC 12, QZ_BENCH_MOVEMENTS=20000)
// on a machine shared with other builds, whose disk takes 2-4 ms a
// synchronous write under that load (the yardstick moves with it):
//   load 38-45: raw 57.0 ms; SaveAndPost/2/1 148.9 ms (2.6x; save 52.4,
//     prepare 14.9, post 81.5 of which W_post 77.0); 50 clients 3.09
//     bills/s against a ceiling of 3.26 (0.95), no time-out
//   load 18-22: raw 29.9 ms; SaveAndPost/2/1 127.4 ms (4.3x; save 42.1,
//     prepare 13.9, post 71.4 of which W_post 66.9, P_AUDITBILL_EX alone
//     6.5); 50 clients 2.06 bills/s against 2.14 (0.96), no time-out; the
//     same run by items_per_second: 3.15 bills/s, 1.47 times the ceiling
// With 50 clients a posting holds its lock 5-7 times as long as with one
// (W_post 297-457 ms): its synchronous writes wait behind those of the
// saves and of the engine's garbage collector on the same disk.
//
// Writes to the database file per 2-line bill (strace, each page written
// once per line below; pages of a table or index by their page headers).
// The raw inserts write about 15 (the header page at the transaction's
// start, the TIP page at its commit, BILL's and BILLDETAIL's data pages
// and one page of each of their 11 indexes). The bill writes about 62:
//   save 26.6: the same 15 as the raw inserts (BILL's code index twice),
//     the code's own transaction 4 (header, TIP, BILLTYPE's data page and
//     its pointer page), and 5.5 that the engine's garbage collector
//     writes meanwhile, taking away the old versions of the stock,
//     account and partner rows the previous posting changed (each data
//     page and its pointer page)
//   prepare 5.5: header, TIP, BILLDETAIL's data page (the cost prices of
//     the lines), and 2.1 of the garbage collector on BILLTYPE
//   post 30.2: the header page at its start, then in its commit the TIP
//     page; the data pages of BILL, STOCKIO, STOCK_BATCH, CREDENCE, STOCK,
//     ACCOUNT and PARTNERFINACIAL and BILLDETAIL's two; one leaf of each
//     index a new row enters (5 of STOCKIO, 3 of STOCK_BATCH, 4 of
//     CREDENCE, the status's of BILL); the generator page (the ids of
//     the new rows); and the pointer pages of BILLDETAIL, STOCK, ACCOUNT
//     and PARTNERFINACIAL, written whenever a row there gets an old
//     version beside its new one (the page is no longer "swept"), which
//     every update of a committed row does. 28-29 writes in the commit.
// Statements: save 11, check 6, post 2; one read-write transaction per
// call, and the code's own in the save. The check reads in the
// connection's read-only transaction and begins its read-write one at the
// first cost price it writes: a check that refuses or writes nothing
// commits nothing.
//
// Counted again from the start of a run (strace -f -y -e pwrite64 of the
// whole program, the log from the "Running" line on, each write placed in
// the call whose request and answer frames it falls between; the bills
// counted in the database afterwards; QZ_BENCH_MOVEMENTS=20000, load
// 15-40): raw inserts 15.6 writes a bill. The bill 39.6 before the check
// read outside its transaction (save 11.8, check 2.4, post 25.4), 38.5
// after (11.9, 1.7, 24.9): the engine's garbage collector thread writes
// about 8 of them (old versions of the stock, account and partner rows,
// and pages of the bill's own rows it flushes before their commit does),
// so that the calls' commits find part of their pages written already
// (the save's TIP page 0.6 times a bill for its two commits). The CPU is
// idle most of the time (perf: 1.3 s of 8), and the calls spend about
// 60% of their time in the writes; the rest is waits in the engine.
// The embedded engine's garbage collection done only by the statements
// that meet old versions (GCPolicy=cooperative through the attachment's
// configuration) was tried: no collector thread, but 47.5 writes a bill,
// all of them in the calls' own commits (save 18.5, check 4.1, post
// 24.9), and no faster: side by side, one client, 2 runs each, load
// 14-25, raw / bill in ms: combined 30.9 / 99.5 and 37.9 / 106.5,
// cooperative 9.1 / 110.6 and 29.4 / 106.4, background 30.4 / 102.4 and
// 39.0 / 119.2. The engine keeps its default (combined).
//
// Each write placed by its page header (type, and the table or index it
// belongs to; strace -f -y -x -e pwrite64 of StatementsPerBill with the
// calls' statements traced, QZ_BENCH_MOVEMENTS=20000, load 30-40), per
// bill, the calls' own thread apart from the engine's garbage collector:
//   raw inserts 15: the header page at the transaction's start; in the
//     commit BILL's 7 index leaves and BILLDETAIL's 3 (one index two
//     leaves), BILL's and BILLDETAIL's data pages, the TIP page once.
//   save 22.1: two commits, the code counter's autonomous one (header,
//     TIP twice, BILLTYPE's data and pointer pages) and the save's
//     (header, the 11 leaves and 2 data pages of the raw inserts, BILL's
//     and BILLDETAIL's pointer pages, TIP twice). Writing the counter in
//     the save's own transaction, the save keeping the code lock until its
//     commit, was tried: 20.3 writes, one commit, but every save's commit
//     then passes the code lock one at a time (W_code 30-60 ms, 214 at
//     load 50), and with 50 clients a save whose commit stalls on a busy
//     disk keeps every other save waiting: 48 and 1 lock time-outs in two
//     of three 10-line repetitions at load 50. Not kept.
//   check 3.8: header, TIP 1.5 times, BILLDETAIL's data page (the cost
//     prices it fills in).
//   post 30.2: the header at its start; in the commit the
//     generator page (ids of the new STOCKIO, STOCK_BATCH and CREDENCE
//     rows), the TIP page 1.5 times, the data pages of BILL, BILLDETAIL,
//     STOCKIO, STOCK_BATCH, CREDENCE, STOCK, ACCOUNT and PARTNERFINACIAL
//     (8), one leaf of each index a new row enters (STOCKIO 5, STOCK_BATCH
//     3, CREDENCE 4) and BILL's (type, status) leaf (13), and the pointer
//     pages of BILLDETAIL, STOCK, ACCOUNT and PARTNERFINACIAL (4): an
//     updated row's old version clears its page's "swept" mark there.
//     Every page is a row the books need; each account, stock and partner
//     row is written once per page whatever number of updates it gets.
// The server's commits write the TIP page twice (once in page order among
// the others, once for the commit's own state) and the save's writes
// pointer pages of rows it only inserted: the raw inserts, which leave no
// old versions for the garbage collector, do neither, so by their order
// these are pages the collector marked meanwhile, flushed by the commit. The collector
// writes another 9-12 pages during each posting (the data and pointer
// pages of the rows the posting updated, and the header page).
//
// Counted once more by thread (Release, Clang 16, QZ_BENCH_MOVEMENTS=20000,
// load 36-51, StatementsPerBill under strace -f -y -x -s 40 -e pwrite64,
// sendmsg; each write placed between the request frame its call was sent
// in and its answer, pages by their headers and relation ids), per bill:
//   raw inserts 15.4, all in the committing thread: header 1, TIP 1,
//     BILL's leaves 7 and BILLDETAIL's 4, data pages 2.2, pointer 0.15.
//   the calls' own thread 48.4 (3.1 times the raw inserts):
//     save 18.4: BILL's leaves 6.6 and BILLDETAIL's 3.6, their data pages
//       1.6 and pointer pages 1.3, BILLTYPE's data and pointer pages 1.25
//       (the code counter), TIP 2.4, header 1.55 (two transactions);
//     check 2.6: header 0.85, TIP 1.05, BILLDETAIL's data page 0.7;
//     post 27.4: leaves of STOCKIO 4.9, CREDENCE 4, STOCK_BATCH 3 and
//       BILL 1; data pages of those and of BILLDETAIL, STOCK, ACCOUNT and
//       PARTNERFINACIAL 7.9; the pointer pages of the last four 3.65; the
//       generator page 0.85; TIP 1.45; header 0.6.
//   the engine's background thread 11.4 (1 during the save, 0.15 during
//     the check, 0.8 during the post and 10.25 between the calls): the
//     rest of the header pages (1.95), the TIP (0.95), and the data and
//     pointer pages of the rows the check and the post updated, taken
//     back to their new versions. No call waits for them, but they take
//     turns with the calls' own writes on the one file.
// Writes are 45-55% of each call's time (strace -T of the calls' thread:
// save 29 of 52 ms, check 4.3 of 13, post 24.6 of 54).
// Of the calls' own 48.4 writes about 7 are not the books' rows: the
// counter's transaction (about 3: its header, TIP and BILLTYPE's pages),
// TIP pages beyond one per commit (0.9), BILL's and BILLDETAIL's pointer
// pages in the save (1.3), and the check's transaction itself (header
// and TIP, 1.9). Were all of them gone the bill would still write 41,
// 2.7 times the raw inserts: with the engine's one synchronous write per
// page and commit, a save, a check and a posting that each commit (as
// their callers rely on) stay near 3 times the raw inserts of the bill's
// rows, the posting's 27 being the books' own (every row it adds or
// changes is a page, every index of a new row a leaf). The counter as an
// engine sequence would take away its transaction and the BILLTYPE
// writes, but the bill type's counter is a row the user sees and sets
// (CURNUMBER, LASTGETNUMBERDATETIME, LASTGETNUMBERBILLID, reset by day,
// month or year, and per shop in BILLCODECOUNTER): not done. The counter
// drawn by a top-level transaction of the server's own instead of the
// procedure's autonomous one writes one TIP page less (isql, the same
// update both ways), a call the numbering procedures do not offer: not
// done for one write in 48.
// Timed the same day (Release, Clang 16, QZ_BENCH_MOVEMENTS=20000, three
// repetitions each, machine shared with other builds):
//   load 25-36 (Bench/run-all.sh billpost): raw 13.5 / 29.3 / 29.9 ms;
//     SaveAndPost/2/1 130.1 / 149.8 / 146.6 ms (median 5.0x; save 47-51,
//     prepare 10-14, post 73-87 of which W_post 69-83); 50 clients 0.95 /
//     0.95 / 0.97 of the ceiling, 10 lines 0.98 / 0.97 / 0.96, no time-out
//   load 14-29: raw 30.9 / 23.7 / 36.1 ms; SaveAndPost/2/1 149.7 / 137.0 /
//     129.5 ms (median 4.4x); 50 clients 0.95 / 0.92 / 0.91, no time-out
//   the posting procedure alone, a 10-line purchase: 17.9-35.9 ms, W_post
//     of a 2-line one in the same minutes 21-77 ms: the disk's speed moves
//     by three to five times with the other builds' writes.
//
// Release, GCC 12, the default profile of 1,000,000 movements, three
// repetitions (Bench/run-all.sh billpost), load 30-52, the disk taking
// 2.5-5 ms a synchronous write, with the counter tried above: raw 39.3 /
// 52.5 / 76.2 ms; SaveAndPost/2/1 174.4 / 185.2 / 197.3 ms (median 3.5x
// the raw median; save 61-63 ms, prepare 15-17, post 98-117 of which
// W_post 93-111); 50 clients 0.90-0.96 of the ceiling (1.66-3.94 bills/s,
// W_post 233-561 ms); 10 lines, 50 clients 0.92-0.95, 12 lock time-outs
// in the first repetition (load 52).
//
// On a quiet machine (Release, GCC 12, the default profile, three
// repetitions, Bench/run-all.sh billpost at load 0.6 to 1.8; a
// synchronous write then takes about 0.15 ms): raw 2.70 / 3.02 ms (best /
// median); SaveAndPost/2/1 17.7 / 18.4 ms, 6.1x (save 6.1, prepare 2.6,
// post 9.6 of which W_post 7.8); 10 lines 23.5 against 3.5 ms (6.7x); 50
// clients 0.99 of the ceiling with 2 lines (48.5 bills/s against 49) and
// with 10 (40.1 against 40.6), no time-out; page writes of the database
// file a bill (StatementsPerBill, the collector's included) save 29.2,
// check 7.1, post 36.5. Here the ratio is higher than under load: the
// raw inserts are mostly their 15 writes, which a quiet disk makes cheap
// (about 0.15 ms a write: their 3 ms less 0.9 ms of processor time, over
// 15), while the bill's own processor time stays. The program's processor
// time during SaveAndPost/2/1 is about 60 % of one processor, some 12 ms
// a bill (sampled from /proc), of which perf puts 42 % in the kernel,
// most of it the virtual machine's block device path around the
// synchronous writes (the virtio notification 10 %, interrupts enabled
// again after task switches 16 %), 31 % in the engine, 10 % in the C
// library and 4 % in ICU. The writes of the calls' own commits (some 48
// of the 73) are about 7 ms alone: three commits of what the books hold
// stay above 3 times the raw inserts on a quiet disk too.
//
// BackDatedPost: in the run above, after the other benchmarks had posted
// their bills of 可乐, 9.35, 8.53, 8.40 s. Without the other benchmarks
// (10,000 later movements of 可乐, purchases of 2 and sales of 1 all at 1.90,
// the stock above zero throughout) but beside ClosingBench's run, load 1 to
// 2: 4.77, 5.10, 4.74 s (CPU 2.32, 2.42, 2.20); with a page cache of 65,536
// pages 3.15, 3.34, 3.49 s. The engine's trace of one of them:
// P_AUDITBILL_EX 4.55 s; P_STOCKREWIND 0.90 s, 7,371 layer updates and 1,581
// page writes; P_STOCKREPLAY 3.61 s, 117 movements written again and the
// rest kept, but 12,367 layer updates (the goods the rewind put back into
// the layers taken out again, line by line), 10,003 updates of the stock row
// (LAYERQTY, kept by the layers' trigger), 514,000 fetches and 5,762 page
// writes. With the cache of 65,536 pages the writes stay (7,291), so they
// are not pages pushed out of the cache; with forced writes each is
// synchronous. On 200,000 movements (2,000 later) 354 of the posting's 365
// writes came within the 3,367 calls of P_STOCKLAYERADD, in its update of
// the layer itself: the layer's triggers, traced apart, wrote none. Where
// the stock is below zero, as on BackDatedPostBench's profile, the later
// sales take from no layer and 10,000 later movements take 0.1 s. Alone
// afterwards (load 1.2 to 2.2) the same took 2.51, 2.74, 2.54 s (CPU 1.51,
// 1.60, 1.52) and in a later run 3.20, 3.23, 3.11 s (CPU 2.07, 2.04, 2.02).
// A model of the layers in isql (10,000 rows, each filled and emptied again
// in one transaction, forced writes) wrote 701 pages for those 20,000
// updates, but 5,282 where a count in the row went from 0 to 1 or 2 (a zero
// packs into fewer bytes, so the row grew) and 8,048 where a timestamp whose
// time part was zero got a real time, with the indexes or without. The
// layers' HOLDSCHANGES starts at 0, so it was tried starting at 1: the
// posting still wrote 7,634, 7,937 and 6,019 pages, and the times,
// alternating with the template as it is, were 2.21, 2.07, 1.48 s and 3.01,
// 3.11, 2.64 s against 2.51, 2.74, 2.54 s and 3.20, 3.23, 3.11 s: a gain no
// larger than the runs' own spread, and not the writes. Not kept. What makes
// the writes was not found; the stock row (10,003 updates of its LAYERQTY in
// one transaction) was not in the model.
// Which pages they are (strace of the posting's writes on 200,000 movements,
// each placed by its page header): three repetitions wrote 142, 923 and 244
// pages, of which 74, 876 and 197 were data pages of STOCK_BATCH, some 35
// leaves of its two indexes and 13 to 17 page inventory pages; in the
// second, the 876 were 15 pages written again and again, one of them 149
// times. That looks like the engine's order of writes between pages that
// wait for each other (a layer's row on one page and its older version on
// another, both ways), which makes it write a page at once; not checked in
// the engine, and how the layers' updates come to it was not followed
// further.
// The recompute then wrote fewer rows (Release, GCC 12, load 1 to 3, the
// same profile, 10,000 later movements; three repetitions each):
//   as above                                      2.37, 2.45, 2.24 s (CPU 1.17, 1.23, 1.18)
//   the layer the replay's sales take from first
//   kept in variables and written once, a line
//   that takes all it holds included; the
//   average's rewind emptying a layer in one
//   write and leaving an empty one alone           1.13, 1.13, 1.17 s (CPU 0.95, 0.87, 0.95)
//   the stock row's LAYERQTY held while the rewind
//   and the replay write the layers, set once at
//   their ends                                     0.85, 0.85, 0.85 s (CPU 0.62, 0.63, 0.64)
// The engine's trace after the first step: layer updates 9,998 (19,738
// before), page writes 883 to 1,152 (about 7,300), STOCK updates still
// 10,003, all of them the layers' trigger; after the second, STOCK updates
// 8, and the posting's page writes 1,050 to 1,059. Holding the count inside a
// block with an exception handler (to end the hold when the replay fails)
// gave 1.09, 1.19, 1.14 s: the block's savepoint keeps an undo record of
// every row it changes. The hold is valid only while the goods are in
// TMP_REPLAYSTOCK instead, whose rows a failed posting takes back with it.
// The layers of later purchases still holding what they brought in then
// stayed as they were (the rewind leaves them, the walks end where the
// recompute stands): 0.69, 0.63, 0.61 s (CPU 0.49, 0.49, 0.49); with a
// sale taking part of the first layer moving only the variables besides,
// 0.84, 0.64, 0.64 s (CPU 0.65, 0.46, 0.46; load 1 to 3). The layers written fell
// from 9,998 to 4,759: the half of the later purchases that later sales
// emptied is still filled and emptied again by the replay (the stock here
// starts with the demo's few and grows by one a pair of bills), and the
// 129 sales whose cost moves by a cent are written again with their bills
// and credences.
//
// ClerksPost: bills of one moment counted in their ids' order, a clerk's
// bill posted after another client's bill of the same second with a
// greater id took that bill's movements back and put them again under the
// posting lock; they now count in the order they are posted (the
// template's BILL.POSTORDER). The template before and after, one run
// each, minutes apart (Release, QZ_BENCH_MOVEMENTS=20000, three
// repetitions, load 22 to 48), medians, the same goods / one goods each:
//   before  10.6 / 16.8 bills/s (0.63), processor 15.7 / 10.3 ms a bill
//           (1.52), W_post 82.3 / 48.8 ms
//   after   14.4 / 13.5 bills/s (1.06), processor 10.8 / 11.5 ms (0.94),
//           W_post 58.5 / 62.2 ms
// Bench/run-all.sh clerks afterwards, medians of three repetitions, the
// same goods / one goods each (bills a second, processor ms a bill, W_post):
//   the default profile of a million movements, load 20.8 -> 22.7:
//     13.5 / 14.3 (0.94), 12.1 / 12.0 (1.01), 62.2 / 58.1
//   QZ_BENCH_MOVEMENTS=20000, load 14.7 -> 26.1:
//     17.3 / 15.3 (1.13), 11.3 / 11.3 (1.00), 46.2 / 53.5
//   the same, load 26.1 -> 21.2: 12.7 / 25.2 (0.50), 11.3 / 10.5 (1.07),
//     65.7 / 28.7
//   the kinds taking turns at random, load 40.0 -> 23.4: 12.0 / 22.2 (0.54),
//     12.7 / 12.0 (1.06), 70.0 / 34.5
//   the same, load 5.7 -> 24.3 (the quietest): 16.7 / 15.2 (1.10), 11.5 /
//     10.6 (1.08), 49.3 / 51.4
// No bill of any run counted before a movement posted ahead of it
// (back_dated 0), and the processor time a bill is the same for both
// kinds within 8 %. The rate follows W_post, which is the disk's: in the
// two runs at 0.50 and 0.54 the code lock, which does the same work for
// both kinds, was held 13.2 / 4.3 and 11.8 / 6.6 ms, the disk two to three
// times slower while the one kind ran than while the other did.
//
// The pages a 2-line bill writes, by kind (Bench/pagekinds.py over strace
// of StatementsPerBill, 20 bills; Release, QZ_BENCH_MOVEMENTS=20000, load
// 15 to 40), per bill, the call's own thread and the engine's other
// threads (its garbage collector) during the call:
//   save 20.65 + 6.6: the raw inserts' 13 (BILL's data page and its 8 index
//     leaves, BILLDETAIL's data page and 4 leaves), pointer pages of BILL
//     and BILLDETAIL 1.05 (a new row clears its page's swept mark), two
//     transactions (the code counter's autonomous one and the save's:
//     header 2.35, TIP 3.0), the counter's BILLTYPE row (data 1.0, pointer
//     0.95); meanwhile the collector's 6.6, old versions the previous
//     bill's check and posting left (BILL, BILLDETAIL, STOCK, ACCOUNT and
//     PARTNERFINACIAL, data and pointer pages)
//   check 3.45 + 1.55: its transaction (header 1.0, TIP 1.4) and the cost
//     prices it writes into the lines (BILLDETAIL's data page 1.05);
//     meanwhile the collector on the counter's BILLTYPE row (1.15)
//   post 27.35 + 1.55: the data pages of STOCKIO, STOCK_BATCH, CREDENCE,
//     BILL, BILLDETAIL, STOCK, ACCOUNT and PARTNERFINACIAL (8), one leaf of
//     each index a new row enters (STOCKIO 5, STOCK_BATCH 3, CREDENCE 3)
//     and BILL's (type, status) leaf (12), the pointer pages of the four
//     tables whose committed rows it updates (3.8), the generator page,
//     header 1.0, TIP 1.3; meanwhile the collector on BILLDETAIL (1.3)
//   between the calls 9.05: the benchmark's own looks at MON$IO_STATS
//     (header 2.85, TIP 1.15; taken off the call figures) and the
//     collector's remaining 5 (ACCOUNT 1.15, the rest as above)
// Removed: CREDENCE's index of RETAILBILL_ID, a column no posting writes
// and no statement looks up, whose leaf every posting wrote for its null
// keys (the post 27.95 -> 27.35, MON$IO_STATS 32.55 -> 30.75 in the runs
// side by side). What is left beyond the books' own rows is the engine's
// way with three committed calls: a header and one to one and a half TIP
// pages a transaction, a pointer page for each table whose committed rows
// a call updates or whose swept page it inserts into, and the collector
// writing those data and pointer pages again once the old versions are
// gone (some 10 a bill); the code counter's own transaction and row (about
// 5.7 a bill with the collector's share) and the check's cost prices
// (about 3.5 with its transaction) are calls and rows the Parts ask for.

#include "BillDeltas.h"
#include "DemoProfileRows.h"
#include "DemoProfileServer.h"
#include "ProfileBench.h"
#include "TestDatabase.h"
#include "qzServerLocks.h"

#include "IBCConnection.h"
#include "IBCQuery.h"
#include "IBCSQLMonitor.h"
#include "IBCTransaction.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>

namespace {

const QString kProfile = QStringLiteral("过账账套");
constexpr qint64 kClerk = 10101; // 张三, who the clients log in as
constexpr qint64 kVendor = 10801;
constexpr qint64 kCola = 10701;
constexpr qint64 kWater = 10711;
constexpr qint64 kPurchase = 41;
constexpr int kLines = 10;
// The clerks of BM_ClerksPost, the ids each client takes ahead, and the
// first of the goods of their own (two each, AddHardwareGoods).
constexpr int kClerks = 6;
constexpr qint64 kClientIdRange = 10000000;
constexpr qint64 kClientGoods = 950000;

// Bills of 可乐 posted today before the run: a hundredth of the movements,
// at most 10,000.
int laterColaBills()
{
    return std::min(10000, BenchMovements() / 100);
}

std::unique_ptr<DemoProfileServer> gServer;
QString gDatabase;
std::atomic<qint64> gNextId{500000000};

// Movements of goods the benchmarks do not touch up to BenchMovements() in
// all, and laterColaBills() posted bills of 可乐 today, in turn purchases of 2 and sales
// of 1, one line each.
void grow(const QString &database)
{
    gDatabase = database;
    TestSupport::AddHardwareGoods(database, 2 * kClerks, kClientGoods);
    TestSupport::Database db(database);
    db.Exec(QStringLiteral(
                "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN "
                "WHILE (I < %1) DO BEGIN "
                "INSERT INTO STOCKIO (ID_, BILL_ID, BILLDETAIL_ID, GOODS_ID, STOREHOUSE_ID, QTY, COSTPRICE, "
                "COSTSUM, BILLDATE) VALUES (GEN_ID(GEN_QUILLMERE_ID, 1), -1, -1, 90000000 + MOD(:I, 1000), "
                "10301, 1, 1, 1, DATEADD(-MOD(:I, 700) DAY TO CURRENT_DATE)); "
                "I = I + 1; END END")
                .arg(BenchMovements() - laterColaBills()));
    // Each bill posted and committed on its own, as the server posts
    // them: a layer filled and emptied within one transaction would keep
    // its old key in the layer index for good, which no shop's postings do.
    for (int i = 0, n = laterColaBills(); i < n; ++i)
        db.Exec(QStringLiteral(
                    "EXECUTE BLOCK AS DECLARE I INTEGER = %1; DECLARE B BIGINT; BEGIN "
                    "B = 400000000 + :I * 2; "
                    "INSERT INTO BILL (ID_, CODE_, BILLDATE, BILLTYPE_ID, SRCSHOP_ID, BILLSTATUS, PARTNER_ID, "
                    "TOTALMONEY, DESTSTOREHOUSE_ID) VALUES (:B, 'BK' || :B, "
                    "DATEADD(:I SECOND TO CAST(CURRENT_DATE AS TIMESTAMP)), IIF(MOD(:I, 2) = 0, 41, 109), 2, 0, "
                    "IIF(MOD(:I, 2) = 0, 10801, 10803), IIF(MOD(:I, 2) = 0, 3.8, 3), 10301); "
                    "INSERT INTO BILLDETAIL (ID_, BILL_ID, GOODS_ID, BASEGOODSID, GOODSRATE, QTY, PRICE, DISCRATE, "
                    "DISCPRICE, TOTALMONEY, INOUT, DESTSTOREHOUSE_ID, POSINDEX) VALUES (:B + 1, :B, 10701, 10701, 1, "
                    "IIF(MOD(:I, 2) = 0, 2, 1), IIF(MOD(:I, 2) = 0, 1.9, 3), 100, IIF(MOD(:I, 2) = 0, 1.9, 3), "
                    "IIF(MOD(:I, 2) = 0, 3.8, 3), IIF(MOD(:I, 2) = 0, 1, -1), 10301, 1); "
                    "EXECUTE PROCEDURE P_AUDITBILL(0, :B, '', 0, 1); END")
                    .arg(i));
}

// One logged-in client per benchmark thread, kept for the whole run.
std::shared_ptr<IqzBillService> client(int thread)
{
    static std::vector<std::shared_ptr<IqzBillService>> clients(64);
    auto &c = clients[size_t(thread)];
    if (!c) {
        const auto channel = gServer->Channel();
        if (!gServer->LogInInTurn(channel))
            return nullptr;
        c = CoqzBillService::Create(std::make_shared<TROBinMessage>(), channel);
    }
    return c;
}

QList<TestSupport::BillLine> purchaseLines(int count = kLines)
{
    QList<TestSupport::BillLine> lines;
    for (int i = 0; i < count; ++i)
        lines.append({i % 2 ? kWater : kCola, double(i + 1), i % 2 ? 1.0 : 1.9, 1});
    return lines;
}

// The posting of a bill of the clerk's.
std::unique_ptr<BillPostInfo> postInfo(qint64 id, const QDateTime &date)
{
    auto info = std::make_unique<BillPostInfo>();
    info->BillId = id;
    info->UserId = kClerk;
    // The vendor's payable grows with every bill of the run.
    info->IgnorOverCredit = true;
    info->BillDate = RODateTime::fromDateTime(date);
    info->PeromidBeginDate = RODateTime::fromDateTime(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
    return info;
}

// The clients' time in each of the three calls, in all.
struct CallTimes
{
    std::atomic<qint64> saveNs{0}, prepareNs{0}, postNs{0}, bills{0};

    void clear()
    {
        saveNs = prepareNs = postNs = bills = 0;
    }
};

// Saves the bill with its code, checks it and posts it, as the bill form
// does; false when a server lock timed out.
bool saveAndPost(IqzBillService &bills, qint64 id, const QDateTime &date, const QList<TestSupport::BillLine> &lines,
                 CallTimes &times)
{
    QElapsedTimer clock;
    clock.start();
    try {
        bills.SaveBillData(id,
                           TestSupport::NewBillDeltas(id, kPurchase, date, kVendor, lines, kClerk), true);
        times.saveNs += clock.nsecsElapsed();
        clock.restart();
        if (const auto refused = bills.PreparePostBill(id, false, QStringLiteral("Purchase"), false, false, false,
                                                       true))
            throw std::runtime_error(refused->ErrorText.toStdString());
        times.prepareNs += clock.nsecsElapsed();
        clock.restart();
        bills.PostBill(postInfo(id, date).get());
        times.postNs += clock.nsecsElapsed();
        ++times.bills;
    } catch (const EROServerException &e) {
        if (e.Message().contains(QStringLiteral("请稍后再试")))
            return false;
        throw;
    }
    return true;
}

void BM_RawInsertBill(benchmark::State &state)
{
    const int count = int(state.range(0));
    TestSupport::Database db(gDatabase);
    TIBCQuery bill(db.Connection());
    bill.SetSQL(QStringLiteral("INSERT INTO BILL (ID_, BILLDATE, BILLTYPE_ID, SRCSHOP_ID, DESTSTOREHOUSE_ID, "
                               "PARTNER_ID, BILLSTATUS, BILLMAKER_ID, TOTALMONEY, CD_, MD_) "
                               "VALUES (:ID, CURRENT_TIMESTAMP, 41, 2, 10301, 10801, 0, 10101, 77.5, "
                               "CURRENT_TIMESTAMP, CURRENT_TIMESTAMP)"));
    TIBCQuery line(db.Connection());
    line.SetSQL(QStringLiteral("INSERT INTO BILLDETAIL (ID_, BILL_ID, GOODS_ID, BASEGOODSID, GOODSRATE, QTY, "
                               "PRICE, DISCRATE, DISCPRICE, TOTALMONEY, COSTPRICE, INOUT, DESTSTOREHOUSE_ID, "
                               "POSINDEX, CD_, MD_) VALUES (:ID, :BILL, :GOODS, :BASEGOODS, 1, :QTY, :PRICE, 100, "
                               ":DISCPRICE, :TOTAL, 0, 1, 10301, :POS, CURRENT_TIMESTAMP, CURRENT_TIMESTAMP)"));
    const QList<TestSupport::BillLine> lines = purchaseLines(count);
    for (auto _ : state) {
        TIBCTransactionGuard guard(db.Connection());
        const qint64 id = gNextId.fetch_add(count + 1);
        bill.ParamByName(QStringLiteral("ID")).SetAsLargeInt(id);
        bill.ExecSQL();
        for (int i = 0; i < count; ++i) {
            const TestSupport::BillLine &l = lines[i];
            line.ParamByName(QStringLiteral("ID")).SetAsLargeInt(id + 1 + i);
            line.ParamByName(QStringLiteral("BILL")).SetAsLargeInt(id);
            line.ParamByName(QStringLiteral("GOODS")).SetAsLargeInt(l.goods);
            line.ParamByName(QStringLiteral("BASEGOODS")).SetAsLargeInt(l.goods);
            line.ParamByName(QStringLiteral("QTY")).SetAsFloat(l.qty);
            line.ParamByName(QStringLiteral("PRICE")).SetAsFloat(l.price);
            line.ParamByName(QStringLiteral("DISCPRICE")).SetAsFloat(l.price);
            line.ParamByName(QStringLiteral("TOTAL")).SetAsFloat(l.qty * l.price);
            line.ParamByName(QStringLiteral("POS")).SetAsInteger(i + 1);
            line.ExecSQL();
        }
        guard.Commit();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RawInsertBill)->Arg(2)->Arg(10)->UseRealTime()->MinTime(3);

// The processor time of the whole program (the server's, which runs in
// it, and its clients'), in ms.
double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// A bill of a client: its id and its lines.
struct ClientBill
{
    qint64 id;
    QList<TestSupport::BillLine> lines;
};

// The clients of a benchmark's threads save, check and post bills dated
// by `dateOf` as `next` makes them, and the run's figures are reported on
// the first thread (see the head of the file).
void saveAndPostRun(benchmark::State &state, const std::function<ClientBill(int thread)> &next,
                    const std::function<QDateTime()> &dateOf)
{
    using Clock = std::chrono::steady_clock;
    static std::atomic<int> timeOuts, finished;
    static CallTimes times;
    static Clock::time_point start;
    static double startCpuMs;
    static std::atomic<Clock::rep> lastEnd;
    const auto bills = client(state.thread_index());
    if (!bills) {
        state.SkipWithError("the login was refused");
        return;
    }
    TqzServerLocks::Usage posting, codes;
    if (state.thread_index() == 0) {
        timeOuts = 0;
        finished = 0;
        lastEnd = 0;
        times.clear();
        posting = ServerLocks().HeldTime(sltPostBill);
        codes = ServerLocks().HeldTime(sltBillCode);
    }
    bool first = true;
    for (auto _ : state) {
        // Every thread leaves the run's start line together.
        if (first && state.thread_index() == 0) {
            start = Clock::now();
            startCpuMs = processCpuMs();
        }
        first = false;
        const ClientBill bill = next(state.thread_index());
        if (!saveAndPost(*bills, bill.id, dateOf(), bill.lines, times))
            ++timeOuts;
    }
    {
        const Clock::rep end = Clock::now().time_since_epoch().count();
        Clock::rep seen = lastEnd;
        while (seen < end && !lastEnd.compare_exchange_weak(seen, end)) {
        }
        ++finished;
    }
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0) {
        // The figures are those of the whole run, from the start line to
        // the last thread's last bill: a thread that is through early
        // would otherwise count its own shorter time (Google Benchmark
        // averages the threads' times), and the bills a second would pass
        // what the posting lock lets through.
        while (finished < state.threads())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const double cpuMs = processCpuMs() - startCpuMs;
        const double seconds =
            std::chrono::duration<double>(Clock::duration(lastEnd.load()) - start.time_since_epoch()).count();
        state.counters["lock_timeouts"] = double(timeOuts.load());
        // A bill's calls as its client waited for them.
        const double posted = double(times.bills);
        const double bills = std::max(1.0, posted);
        state.counters["save_ms"] = double(times.saveNs) / bills / 1e6;
        state.counters["prepare_ms"] = double(times.prepareNs) / bills / 1e6;
        state.counters["post_ms"] = double(times.postNs) / bills / 1e6;
        // The program's processor time a bill: the server's calls, the
        // engine's work under them and the clients' few.
        state.counters["cpu_ms"] = cpuMs / bills;
        // W of each lock the bills pass one at a time over the same run,
        // the bills a second the posting lock lets through at most, and
        // the share of that the clients reached.
        const auto held = [](const TqzServerLocks::Usage &before, const TqzServerLocks::Usage &after) {
            const qint64 holds = after.holds - before.holds;
            return holds > 0 ? (after.heldMs - before.heldMs) / double(holds) : 0.0;
        };
        const double postMs = held(posting, ServerLocks().HeldTime(sltPostBill));
        const double ceiling = 1000.0 / (10.0 + postMs);
        const double perSecond = seconds > 0 ? posted / seconds : 0.0;
        state.counters["W_post_ms"] = postMs;
        state.counters["W_code_ms"] = held(codes, ServerLocks().HeldTime(sltBillCode));
        state.counters["bills_per_s"] = perSecond;
        state.counters["ceiling_per_s"] = ceiling;
        state.counters["of_ceiling"] = perSecond / ceiling;
    }
}

void BM_SaveAndPost(benchmark::State &state)
{
    const int lines = int(state.range(0));
    saveAndPostRun(
        state, [&](int) { return ClientBill{gNextId.fetch_add(lines + 1), purchaseLines(lines)}; },
        [] { return QDateTime::currentDateTime(); });
}
BENCHMARK(BM_SaveAndPost)->Arg(2)->Arg(10)->UseRealTime()->Threads(1)->Threads(50)->MinTime(10);

// Six clerks at six clients saving and posting 2-line purchases all day,
// each bill dated now to the second as it is saved, each client's bills
// with ids from a range of its own (as clients take ids ahead): of the
// same two goods (0; 可乐 and 矿泉水 on every bill) or of two goods of the
// client's own (1). A bill of the same moment posted after another with a
// greater id must not count before it: the two rates and the processor
// time a bill (cpu_ms) stay alike.
void BM_ClerksPost(benchmark::State &state)
{
    const bool ownGoods = state.range(0) == 1;
    static std::array<std::atomic<qint64>, kClerks> nextOfClient;
    static std::array<qint64, kClerks> firstOfClient;
    const qint64 first = gNextId.fetch_add(kClientIdRange);
    nextOfClient[size_t(state.thread_index())] = first;
    firstOfClient[size_t(state.thread_index())] = first;
    saveAndPostRun(
        state,
        [&](int thread) {
            const qint64 first = ownGoods ? kClientGoods + 2 * thread : kCola;
            const qint64 second = ownGoods ? first + 1 : kWater;
            return ClientBill{nextOfClient[size_t(thread)].fetch_add(3), {{first, 1, 1.9, 1}, {second, 2, 1.0, 1}}};
        },
        [] {
            const QDateTime now = QDateTime::currentDateTime();
            return QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()));
        });
    if (state.thread_index() != 0)
        return;
    // The bills of the run that counted before a movement of their goods
    // posted ahead of them (dated a second or more later: a bill is dated
    // as it is saved, and waits for the posting lock), whose postings took
    // those movements back and put them again.
    const auto [lowest, highest] = std::minmax_element(firstOfClient.begin(), firstOfClient.end());
    TestSupport::Database db(gDatabase);
    TIBCTransactionGuard look(db.Connection());
    state.counters["back_dated"] =
        TestSupport::RowsOf(db.Connection(),
                            QStringLiteral("SELECT COUNT(DISTINCT IO.BILL_ID) FROM STOCKIO IO WHERE IO.BILL_ID "
                                           "BETWEEN ? AND ? AND EXISTS (SELECT 1 FROM STOCKIO L WHERE L.GOODS_ID = "
                                           "IO.GOODS_ID AND L.STOREHOUSE_ID = IO.STOREHOUSE_ID AND L.BILLDATE > "
                                           "IO.BILLDATE AND L.BILLORDER < IO.BILLORDER)"),
                            {*lowest, *highest + kClientIdRange})
            .value(0)
            .value(0)
            .toDouble();
    look.Commit();
}
BENCHMARK(BM_ClerksPost)->Arg(0)->Arg(1)->UseRealTime()->Threads(kClerks)->MinTime(10);

// What the three calls of a 2-line bill run on the database, counted by
// the layer's statement monitor: statements executed and transactions
// started (each read-write one writes the database's header) per call.
void BM_StatementsPerBill(benchmark::State &state)
{
    const auto bills = client(0);
    if (!bills) {
        state.SkipWithError("the login was refused");
        return;
    }
    enum Call { Save, Prepare, Post, Calls };
    std::atomic<int> call{Calls};
    std::array<std::atomic<int>, Calls> statements{}, transactions{};
    TIBCSQLMonitor monitor;
    QObject::connect(&monitor, &TIBCSQLMonitor::OnSQL, &monitor,
                     [&](const QString &text, TIBCSQLMonitor::TIBCTraceFlag kind) {
                         const int now = call;
                         if (now == Calls)
                             return;
                         if (kind == TIBCSQLMonitor::tfQExecute)
                             ++statements[size_t(now)];
                         else if (kind == TIBCSQLMonitor::tfTransact && text.startsWith(QLatin1String("Start")))
                             ++transactions[size_t(now)];
                     },
                     Qt::DirectConnection);
    // The pages the engine wrote to the database file, all of them
    // synchronous with forced writes: the call's own and what the engine's
    // garbage collector wrote meanwhile. Each look is a read-only
    // transaction of its own attachment, so that the snapshot is fresh;
    // what one look costs is measured and taken off.
    TestSupport::Database stats(gDatabase);
    TIBCTransaction look(stats.Connection());
    look.SetReadOnly(true);
    const auto pageWrites = [&] {
        look.StartTransaction();
        TIBCQuery q(stats.Connection());
        q.SetTransaction(&look);
        q.SetSQL(QStringLiteral("SELECT MON$PAGE_WRITES FROM MON$IO_STATS WHERE MON$STAT_GROUP = 0"));
        q.Open();
        const qint64 writes = q.Field(0).AsLargeInt();
        q.Close();
        look.Commit();
        return writes;
    };
    std::array<qint64, Calls> writes{};
    qint64 lookWrites = 0;
    monitor.SetActive(true);
    const QDateTime date = QDateTime::currentDateTime();
    for (auto _ : state) {
        const qint64 id = gNextId.fetch_add(3);
        const qint64 w0 = pageWrites();
        lookWrites += pageWrites() - w0;
        const qint64 w1 = pageWrites();
        call = Save;
        bills->SaveBillData(id, TestSupport::NewBillDeltas(id, kPurchase, date, kVendor, purchaseLines(2), kClerk),
                            true);
        call = Calls;
        const qint64 w2 = pageWrites();
        call = Prepare;
        if (bills->PreparePostBill(id, false, QStringLiteral("Purchase"), false, false, false, true))
            state.SkipWithError("the check refused the bill");
        call = Calls;
        const qint64 w3 = pageWrites();
        call = Post;
        bills->PostBill(postInfo(id, date).get());
        call = Calls;
        const qint64 w4 = pageWrites();
        writes[Save] += w2 - w1;
        writes[Prepare] += w3 - w2;
        writes[Post] += w4 - w3;
    }
    monitor.SetActive(false);
    const double n = double(state.iterations());
    const double perLook = double(lookWrites) / n;
    const char *names[] = {"save", "prepare", "post"};
    for (int c = 0; c < Calls; ++c) {
        state.counters[std::string("statements_") + names[c]] = statements[size_t(c)] / n;
        state.counters[std::string("transactions_") + names[c]] = transactions[size_t(c)] / n;
        state.counters[std::string("page_writes_") + names[c]] = double(writes[size_t(c)]) / n - perLook;
    }
}
BENCHMARK(BM_StatementsPerBill)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_SaveBill(benchmark::State &state)
{
    const auto bills = client(state.thread_index());
    if (!bills) {
        state.SkipWithError("the login was refused");
        return;
    }
    for (auto _ : state) {
        const qint64 id = gNextId.fetch_add(kLines + 1);
        bills->SaveBillData(id,
                            TestSupport::NewBillDeltas(id, kPurchase, QDateTime::currentDateTime(), kVendor,
                                                       purchaseLines(), kClerk),
                            true);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SaveBill)->UseRealTime()->MinTime(3);

void BM_PostingProcedure(benchmark::State &state)
{
    const bool sale = state.range(0) == 1;
    TestSupport::Database db(gDatabase);
    const QList<TestSupport::BillLine> lines = purchaseLines();
    for (auto _ : state) {
        state.PauseTiming();
        const qint64 id = gNextId.fetch_add(kLines + 1);
        db.Exec(QStringLiteral("INSERT INTO BILL (ID_, BILLDATE, BILLTYPE_ID, SRCSHOP_ID, BILLSTATUS, PARTNER_ID, "
                               "TOTALMONEY, DESTSTOREHOUSE_ID) VALUES (?, CURRENT_TIMESTAMP, ?, 2, 0, ?, 0, 10301)"),
                {id, sale ? 109 : kPurchase, sale ? 10803 : kVendor});
        for (int i = 0; i < kLines; ++i) {
            const TestSupport::BillLine &l = lines[i];
            const double price = sale ? 3.0 : l.price;
            db.Exec(QStringLiteral("INSERT INTO BILLDETAIL (ID_, BILL_ID, GOODS_ID, BASEGOODSID, GOODSRATE, QTY, "
                                   "PRICE, DISCRATE, DISCPRICE, TOTALMONEY, INOUT, DESTSTOREHOUSE_ID, POSINDEX) "
                                   "VALUES (?, ?, ?, ?, 1, ?, ?, 100, ?, ?, ?, 10301, ?)"),
                    {id + 1 + i, id, l.goods, l.goods, l.qty, price, price, l.qty * price, sale ? -1 : 1, i + 1});
        }
        db.Exec(QStringLiteral("UPDATE BILL SET TOTALMONEY = (SELECT SUM(TOTALMONEY) FROM BILLDETAIL "
                               "WHERE BILL_ID = ?) WHERE ID_ = ?"),
                {id, id});
        state.ResumeTiming();
        db.Exec(QStringLiteral("EXECUTE PROCEDURE P_AUDITBILL(0, ?, '', 0, 1)"), {id});
    }
}
BENCHMARK(BM_PostingProcedure)->Arg(0)->Arg(1)->UseRealTime()->MinTime(3)->Unit(benchmark::kMillisecond);

void BM_BackDatedPost(benchmark::State &state)
{
    // Posted by the profile's procedure on the database itself: the
    // recompute may take longer than a client waits for an answer.
    TestSupport::Database db(gDatabase);
    const QDateTime date(QDate::currentDate().addDays(-2), QTime(10, 0));
    double later = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The movements of 可乐 the posting takes back and puts again: the
        // profile's and those the benchmarks before this one posted.
        {
            TIBCTransactionGuard look(db.Connection());
            later = TestSupport::RowsOf(db.Connection(),
                                        QStringLiteral("SELECT COUNT(*) FROM STOCKIO WHERE GOODS_ID = ? "
                                                       "AND STOREHOUSE_ID = 10301 AND BILLDATE > ?"),
                                        {kCola, date})
                        .value(0)
                        .value(0)
                        .toDouble();
            look.Commit();
        }
        const qint64 id = gNextId.fetch_add(kLines + 1);
        db.Exec(QStringLiteral("INSERT INTO BILL (ID_, BILLDATE, BILLTYPE_ID, SRCSHOP_ID, BILLSTATUS, PARTNER_ID, "
                               "TOTALMONEY, DESTSTOREHOUSE_ID) VALUES (?, ?, 41, 2, 0, 10801, 19, 10301)"),
                {id, date});
        db.Exec(QStringLiteral("INSERT INTO BILLDETAIL (ID_, BILL_ID, GOODS_ID, BASEGOODSID, GOODSRATE, QTY, PRICE, "
                               "DISCRATE, DISCPRICE, TOTALMONEY, INOUT, DESTSTOREHOUSE_ID, POSINDEX) "
                               "VALUES (?, ?, 10701, 10701, 1, 10, 1.9, 100, 1.9, 19, 1, 10301, 1)"),
                {id + 1, id});
        state.ResumeTiming();
        db.Exec(QStringLiteral("EXECUTE PROCEDURE P_AUDITBILL(0, ?, '', 0, 1)"), {id});
    }
    state.counters["later_movements"] = later;
}
BENCHMARK(BM_BackDatedPost)->UseRealTime()->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunServerBenchmarks(argc, argv, gServer, kProfile, grow);
}
