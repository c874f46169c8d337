// Posting a bill dated before many posted movements of its goods, with the
// profile's own procedure, on a copy of the demo profile holding 1,000,000
// posted movements of one goods at the moving average (TestSupport::
// MovementProfile: one line a bill, sales, purchases and sale returns over
// a year, with their credences, accounts and layers):
//
//   BackDatedPost/10000     a purchase of 10 @ 1.90 dated just before the
//                           last 10,000 movements: those are taken back and
//                           put again with their costs, on top of 990,000
//                           earlier ones (the profile sells more than it
//                           buys, so its stock is below zero there and the
//                           purchase fills the shortfall: few costs change)
//   BackDatedPost/1000000   the same dated before all the million
//
// Each repetition posts a bill of its own and commits it, as the server
// does, so whatever one recompute leaves behind (record versions, index
// keys of layers filled and emptied) the next one meets; the books are
// checked after each (untimed): the run stops at the first problem.
// later_movements counts the movements recomputed. The goal is an
// absolute time: under 1 s for 10,000, under 10 s for 1,000,000, the same
// in every repetition.
//
//   Bench/run-all.sh backdated
//   build-rel/bin/BackDatedPostBench --benchmark_filter=Post/10000/   (quick)
//
// QZ_BENCH_MOVEMENTS makes the profile smaller (the second benchmark then
// recomputes all of them); QZ_BENCH_COSTECC=0 or 1 costs the goods first
// or last in first out instead of at the average; QZ_BENCH_STOCK=above
// keeps the stock above zero throughout (the purchase that computes the
// profile brings in all that is sold). QZ_BENCH_COMPUTED_PROFILE
// names a file that keeps the computed profile for the next runs of the
// same size, cost method and stock (a copy of 3 GB is made in 10 to 40 s, the
// profile in some 15 minutes; the file keeps the posting procedures it was
// made with, so a changed template needs a new one); QZ_BENCH_ENGINE_STATS=1 prints what each
// repetition cost the engine (its page and record counters)
// and the thread; QZ_BENCH_CHECKS=0 leaves the books unchecked between
// repetitions (some two minutes a check on the million).
//
// The generator writes every movement at 1.00 a unit and no layers, which
// posting never leaves; before it measures, the benchmark has the whole
// profile computed once by a purchase dated before all of it (untimed),
// so every repetition meets a profile as posting makes it. Earlier figures
// were taken on the generator's profile as it came, where the first
// recompute wrote every line again: 10,000 later movements 6.65, 4.91,
// 4.95 s (2.9 to 3.2 s of CPU) at load 87 to 31.
//
// Figures on the computed profile (Release, 100,000 movements made in 103
// to 125 s and computed in 45 to 56 s; the three runs side by side, load
// 17 to 31 with other engineers' builds and four random posting tests),
// per repetition, wall (CPU):
//
//                                 10,000 later               all 100,000
//   every later line written     1.84, 1.08, 0.88 s          9.45, 8.54, 8.26 s
//   again                        (0.80, 0.62, 0.66)          (6.02, 5.92, 7.10)
//   lines that come out the      0.83, 1.12, 0.96 s          9.41, 6.84, 8.07 s
//   same kept                    (0.53, 0.55, 0.62)          (6.35, 5.66, 6.49)
//   and the cost price below     1.39, 0.82, 0.72 s          10.3, 8.09, 6.45 s
//   zero taken from the later    (0.82, 0.62, 0.47)          (6.17, 5.16, 4.31)
//   movements
//
// About 0.05 to 0.06 ms of CPU a later movement, the same in every
// repetition: 10,000 near the goal of 1 s, a million about a minute, not
// the 10 s of the goal. Few lines change here, so keeping them saves
// little; the time goes into the engine reading and unpacking the rows
// each line reads (its bill, its line, the stock row it moves, about 18 %
// of the CPU in record decompression) rather than into writing.
//
// Taken again on profiles of 20,000 and 30,000 movements (Release, load 20
// to 60 from other engineers' builds and tests; wall time follows the
// load, so CPU is the figure to compare), per repetition, CPU:
//   10,000 later      0.62, 0.70, 0.71 s (load 59); 0.52, 0.58, 0.55 s (21)
//   all 20,000        1.37, 1.15, 1.20 s (load 21)
//   all 30,000        1.95, 2.00, 2.24 s (load 60 to 84)
// still 0.05 to 0.07 ms a later movement, the same in every repetition.
// Where one recompute of 20,000 later movements goes (wall, load 36):
// the rewind, the bill's own posting and its credences 0.16 s; the cursor
// of P_STOCKREPLAY over the later lines, run with an empty loop body,
// 0.57 s: reading and grouping the movements 0.06 s, sorting them 0.07 s,
// looking up their bills and bill types 0.10 s, their lines (BILLDETAIL)
// 0.15 s, and sorting the joined rows, which carry the bills' and lines'
// columns, 0.25 s; the loop body about 0.4 s (20 us a line: procedure
// calls, the stock row read and written for each line). Reading the line
// only where the loop needs it, with the bill's order taken from the
// line only in a bill of several lines of the goods, measured no faster
// side by side with the above: telling whether a bill has another line
// (a look-up of its movements for each line, or a window over them)
// costs what reading the line did. The million within 10 s asks for
// about 10 us a line in all: a cursor that neither sorts joined rows nor
// looks anything up for a line whose cost cannot change, and a loop that
// keeps the stock in variables and writes it once.
//
// A cursor without the sort of joined rows alone was measured no faster:
// the movements grouped by line and sorted as narrow rows by their bills
// alone (a window counting each bill's lines; a bill of several lines of
// the goods put in its lines' order on its own, through TMP_REPLAYLINE),
// served by a selectable procedure, each line's bill, type and line
// looked up as it came, nothing sorted after the look-ups. Exact (the
// random posting test with seeds 1, 2, 3 and 98, the posting, history
// and upgrade tests), but side by side with the cursor above, both
// programs at once (Release, load 22 to 51 with other engineers' builds
// and suites), per repetition, CPU:
//                                 cursor above          narrow rows
//   20,000 movements, 10,000 later  0.68, 0.61, 0.72 s    0.63, 0.68, 0.58 s
//   100,000, 10,000 later           1.14, 0.78, 0.98 s    1.04, 0.97, 0.95 s
//   100,000, all of them            9.12, 9.28, 10.5 s    9.57, 10.3, 10.4 s
// (the process's CPU over the three 10,000 repetitions and their book
// checks on 20,000 movements: 9.92 s against 9.14 s). Within the noise:
// what the joined sort cost comes back in the window's sort, the
// procedure's rows and the look-ups, which stay one per line. So the
// look-ups go only with the facts they give carried on STOCKIO itself
// (the bill's type and direction, a red-word copy's source line, the
// transfer's other store house, the line's order and quantity; filled
// by posting, by the upgrade on older profiles), and the loop body's
// 20 us with the stock and layers kept in variables (P_STOCKADD,
// P_STOCKTAKE, P_STOCKRECEIVE and P_STOCKOPENINGLAYER each read or write
// the stock row for every line).
//
// The loop body now keeps the walked store house's stock (quantity,
// money, cost price) in variables as P_STOCKADD would keep its row, and
// writes it once when the walk leaves the store house, at the end, and
// before a procedure that reads the row (a red word, a fill written
// again, an opening layer); P_STOCKTAKE takes the figures from it and
// leaves the row alone, and the cost price is worked out only where goods
// leave beyond the stock or the row is written (F_COSTPRICE, like
// F_MONEYOF and F_MONEYSHARE, costs about 6 us a call). Exact: the random
// posting test with seeds 1, 2, 3 and 98, the posting, history, books
// and upgrade tests. Measured before (the previous template) and after,
// Release, CPU per repetition:
//                                    before                 after
//   20,000 movements, 10,000 later   0.45, 0.88, 0.78 s     0.46, 0.37, 0.37 s   (load 4 to 5)
//   all 20,000                       1.33, 1.32, 1.37 s     0.79, 0.85, 0.89 s
//   the same side by side (the       0.55, 0.50, 0.47 s     0.39, 0.39, 0.39 s   (load 6 to 8)
//   stock added up by P_STOCKKEEP)   0.93, 1.01, 0.89 s     0.84, 0.83, 0.77 s
//   first in first out, 10,000 later 0.68, 0.67, 0.70 s     0.52, 0.59, 0.43 s   (load 5 to 7)
//   all 20,000                       1.37, 1.56, 1.64 s     0.83, 0.82, 0.82 s
//   last in first out, 10,000 later  0.79, 0.74, 0.74 s     0.57, 0.55, 0.56 s
//   all 20,000                       1.57, 1.53, 1.53 s     0.81, 1.07, 1.31 s
//   the same side by side, five      1.50, 1.57, 1.42,      1.20, 1.17, 1.22,    (load 3 to 4)
//   repetitions                      1.39, 1.74 s           1.18, 1.15 s
//   100,000, 10,000 later            0.64, 0.56, 0.84 s     0.60, 0.63, 0.59 s   (load 6 to 8)
//   100,000, all of them (side by    4.48, 4.43, 4.21,      5.69, 4.71, 4.55,    (load 4 to 8)
//   side, six repetitions)           4.39, 6.70, 5.33 s     3.86, 5.76, 5.40 s
// On the full profile of a million movements (made in 733 s, computed
// in 234 s; load 3 to 9, another engineer's million-movement run beside
// it), per repetition, wall (CPU):
//   BackDatedPost/10000     0.40, 0.38, 0.57 s (0.39, 0.38, 0.56)
//   BackDatedPost/1000000   50.9, 39.7, 40.0 s (48.2, 39.3, 39.3)
// 10,000 later movements within 1 s, the same in every repetition; a
// million about 0.04 ms a line, four times the 10 s of the goal.
// The gain is where the stock is above zero (20,000 movements: each line
// going out walked the layers and the stock row was read, written and
// its cost price worked out for every line): 0.066 ms a line became
// 0.041. On 100,000 movements the stock is below zero for most of the
// walk, a line took about 0.045 ms before and after, within the noise of
// the load: there the money functions (F_MONEYOF for goods leaving
// beyond the stock, F_MONEYSHARE for a fill, about 6 us each, and
// P_STOCKTAKE's own call and its walk of P_STOCKLAYERORDER, 3 to 4 us
// each, measured in a loop of 20,000 calls) and the cursor hold the time.
//
// The money functions then became one body each, one exact expression
// where the product fits in 64 bits, F_ROUNDEDQUOTIENT called only beyond
// (same figures: MoneyFunctionsTest). In a loop of 20,000 calls, earlier
// and present definitions in one database (isql, median of 7 rounds, load
// 10): F_MONEYOF 70 -> 25 ms (a quantity of 2 places 82 -> 33),
// F_MONEYSHARE 76 -> 32, F_COSTPRICE 69 -> 26; an empty function of the
// same arguments 12. This benchmark on 100,000 movements, earlier and
// present template side by side (Release, load 8 to 10), CPU per
// repetition:
//   10,000 later   578, 591, 558, 578, 591 ms   ->   504, 517, 519, 533, 493 ms
//   all 100,000    5.70, 5.70, 6.15, 4.63, 5.73 s  ->  4.81, 4.28, 4.24, 4.44, 4.25 s
// (an earlier pair of runs at load 6 to 11 gave 5.56 against 5.30 s as
// medians of all 100,000: the gain is within the load's noise there).
//
// The movements now carry the facts the cursor looked up
// (STOCKIO.LINEORDER ... MOVETO: the line's order in its bill, a red-word
// copy's reversed, its source bill and line, the line's goods, quantity
// and cost method, the bill type's code, the shop, a transfer's store
// houses; filled by the trigger T_STOCKIO_LINE whoever writes a movement,
// by the upgrade on older profiles), and IDX_STOCKIO_GOODS holds them in
// the walk's order (goods, store house, date, bill, LINEORDER, LINEKEY):
// the cursor of a single store house groups them as they come along the
// index, with no sort and no look-up but the batch of a line that came in
// or goes out by batch. The cursor alone with an empty loop body over
// 20,000 later movements (isql on one profile, the three cursors in turn,
// three rounds; load 4 to 7), CPU:
//   bills, types and lines joined, joined rows sorted   0.57, 0.40, 0.39 s
//   facts carried, grouped rows sorted                  0.22, 0.21, 0.20 s
//   facts carried, along the index (as now)             0.16, 0.16, 0.16 s
// about 8 us a line instead of 20 to 28 (without the batch look-up 0.11
// to 0.13 s; the rest is reading and grouping the movements). The whole
// recompute, before and after side by side, measured before the loop body
// kept the stock in variables (Release, both programs at once, load 3 to
// 7 with other engineers' builds and tests), per repetition, CPU:
//                                   before                after
//   20,000 movements, 10,000 later  0.74, 0.46, 0.46 s    0.39, 0.36, 0.39 s
//   20,000, all of them             0.91, 1.33, 1.41 s    0.78, 0.72, 1.07 s
//   100,000, 10,000 later           0.74, 0.46, 0.64 s    0.54, 0.34, 0.73 s
//   100,000, all of them            6.08, 6.43, 6.82 s    4.98, 5.71, 5.17 s
// And with the loop body keeping the stock in variables (before the money
// functions became one body each), the template before (the body alone) and after (the body and the cursor) side by
// side (load 13 to 20 with other engineers' suites; CPU, wall follows
// the load):
//                                   before                after
//   20,000 movements, 10,000 later  0.44, 0.54, 0.40 s    0.27, 0.28, 0.42 s
//   20,000, all of them             1.11, 0.74, 0.81 s    0.83, 0.86, 0.75 s
//   100,000, 10,000 later           0.65, 0.58, 0.68 s    0.45, 0.39, 0.50 s
//   100,000, all of them            6.04, 5.21, 5.01 s    3.55, 3.16, 4.07 s
// about 0.035 ms a later movement on 100,000, from 0.05. On the full
// profile of a million movements (made in 1008 s, computed in 274 s;
// load 2 to 23), per repetition, wall (CPU):
//   BackDatedPost/10000     0.30, 0.47, 0.75 s (0.29, 0.44, 0.57)
//   BackDatedPost/1000000   47.2, 35.1, 43.0 s (41.8, 34.9, 42.1)
// against 48.2, 39.3, 39.3 s of CPU with the body alone (above): on a
// million the cursor's 8 us a line is no longer what the time is made
// of; the loop body's 30 to 35 us a line is, four times the goal.
//
// The loop then took a line's goods out itself where the take is plain,
// without calling P_STOCKTAKE: first in first out, last in first out or at
// the average, when the walk would find no layer holding goods (below
// zero, at the stock's cost price) or a first layer holding more than the
// line; that layer is read once and kept in variables while only such
// takes change the layers. Exact: the random posting test with seeds 1, 2,
// 3 and 98, the posting, history, books and upgrade tests. Release, CPU
// per repetition, before and after side by side, both with the money
// functions as they were before one body each (load 6 to 11, other
// engineers' tests and a million-movement run beside it):
//                                    before                 after
//   20,000 movements, 10,000 later   0.53, 0.61, 0.59 s     0.47, 0.36, 0.39 s
//   all 20,000                       1.48, 1.09, 1.18 s     0.99, 1.00, 0.99 s
//   first in first out, 10,000 later 0.61, 0.45, 0.64 s     0.34, 0.47, 0.44 s
//   all 20,000                       0.96, 1.34, 1.06 s     0.99, 0.77, 0.93 s
//   last in first out, 10,000 later  0.62, 0.68, 0.61 s     0.56, 0.70, 0.49 s
//   all 20,000                       1.43, 1.00, 1.13 s     1.15, 0.89, 0.86 s
//   100,000, 10,000 later            0.39, 0.42, 0.47 s     0.51, 0.52, 0.35 s   (load 6 to 16)
//   100,000, all of them             5.07, 4.94, 5.57 s     4.71, 4.72, 4.61 s
// (an earlier pair at load 11 to 20, with the first layer read for every
// line: all 100,000 5.98 s against 3.96 s, the medians). Where the stock
// is above zero most lines now leave without the call: 0.05 to 0.06 ms a
// line became 0.045 to 0.05. Below zero the gain is smaller, within the
// noise for 10,000 later movements: the line's cost is still worked out by
// F_MONEYOF (about 6 us) and its stock kept through P_STOCKKEEP's call.
// On the full profile of a million movements, with the first layer still
// read for every plain line (made in 877 s, computed in 275 s; load 9 to
// 20, another engineer's million-movement run and test suites beside it),
// per repetition, wall (CPU):
//   BackDatedPost/10000     0.38, 0.59, 0.67 s (0.37, 0.58, 0.56)
//   BackDatedPost/1000000   86.9, 41.6, 42.0 s (47.2, 41.1, 40.4)
// the same as before within the load: below zero, as most of this
// profile is, the call was not where the time went.
//
// All four together (the stock in variables, the carried facts and the
// walk along the index, the money functions in one body each, the plain
// takes), Bench/run-all.sh backdated on a nearly quiet machine (Release,
// load 1 to 2.5; the profile of a million movements made in 641 s, its
// costs computed in 204 s), per repetition, wall (CPU):
//   BackDatedPost/10000     0.235, 0.262, 0.213 s (0.229, 0.257, 0.207)
//   BackDatedPost/1000000   28.0, 19.4, 19.3 s (27.8, 19.3, 19.2)
// about 0.02 ms a line: half of what each step measured alone, still
// twice the 10 s of the goal. Below zero, where most of this profile
// lies, a line still makes a call of P_STOCKKEEP and of F_MONEYOF; a run
// of plain lines there could be added up without any call (the stock's
// cost price stays fixed while the stock stays below zero and no layer
// opens), each line's one movement compared with what it would write.
//
// Where the loop body's time went on this profile: of the 100,000 later
// lines of a bill dated before all of them, 74,951 went out plainly
// below zero (F_MONEYOF and P_STOCKKEEP each), 27 plainly above zero and
// 22 through P_STOCKTAKE (the 22 whose cost changed, written again);
// 24,991 filled the shortfall (24,979 kept their movements: F_MONEYSHARE,
// the layer read, P_STOCKKEEP), 10 came in plainly; no red word and no
// transfer. The whole posting, in isql on one copy of the computed
// profile each (CPU, lowest of six, load 5 to 12): 1.96 s with the body
// as it was, 1.60 s with the loop body emptied (the cursor alone); the
// going-out line's P_STOCKKEEP replaced by assignments saved about 2 to
// 3 us a line, F_MONEYOF replaced as well as much again, the fill's calls
// about as much a fill; the fill's layer read (a look-up by the primary
// key) measured within the noise.
//
// The body now takes those lines without any call: a line of one
// movement going out where the stock is at or below zero and no layer
// holds goods where the walk starts is worked out first, its money by
// F_MONEYOF's own rule in place (the function only beyond 64 bits), and
// when it comes out as its movement stands only the stock in variables
// moves (no statement but the cursor's row); a fill works out F_MONEYSHARE
// in place, and every addition P_STOCKKEEP made without writing is a few
// assignments. Exact: the random posting test with seeds 1, 2, 3 and 98,
// the posting, history, books, money and upgrade tests. The same 100,000
// in isql: 1.53 s, the body within the noise of the empty one. Release,
// CPU per repetition, before and after side by side (load 5 to 9, another
// engineer's benchmarks and random posting tests beside them):
//                                    before                 after
//   20,000 movements, 10,000 later   0.30, 0.33, 0.21 s     0.26, 0.24, 0.26 s
//   all 20,000                       0.51, 0.74, 0.67 s     0.49, 0.35, 0.54 s
//   100,000, 10,000 later            0.32, 0.32, 0.39 s     0.28, 0.26, 0.27 s
//   all 100,000                      2.42, 3.09, 3.27 s     2.17, 2.21, 2.63 s
//   first in first out, 10,000 later 0.20, 0.20, 0.20 s     0.22, 0.17, 0.18 s
//   all 20,000                       0.70, 0.65, 0.42 s     0.47, 0.33, 0.33 s
//   last in first out, 10,000 later  0.23, 0.24, 0.29 s     0.34, 0.38, 0.30 s
//   all 20,000 (two pairs of runs)   0.50, 0.62, 0.56 s     0.77, 0.56, 0.71 s
//                                    0.56, 0.48, 0.74 s     0.47, 0.45, 0.48 s
// (last in first out starts its walk at each line's date, so a line
// below zero still looks for the newest layer before it: the same within
// the noise). What is left of about 15 us a later line on 100,000 is
// outside the loop body: the cursor, the rewind and the posting.
// On the full profile of a million movements (made in 763 s, computed in
// 268 s; load 2 to 10, the test suite beside the last repetition), per
// repetition, wall (CPU):
//   BackDatedPost/10000     0.725, 0.178, 0.241 s (0.207, 0.173, 0.232)
//   BackDatedPost/1000000   24.6, 18.7, 28.4 s (24.6, 18.5, 20.7)
// against 28.0, 19.4, 19.3 s before on a quieter machine: the same within
// the load. The body's calls were not what a million lines cost; the
// 10 s of the goal now asks for a cursor and a rewind (and what runs
// around them) of about 10 us a line together.
//
// Outside P_STOCKREPLAY's loop (measured, before and after, with the
// loop body as it was before it took lines without calls). Where a
// recompute of all 100,000 later movements went (isql on a copy of the
// computed profile, the posting procedure with time marks added, the
// template before the change below; load 6 to 12), wall: the store
// houses later transfers carry the goods on to (P_REPLAYSTOCKADD: every
// later movement going out, each looked up by its bill) 0.30 to 0.36 s,
// 3 to 3.6 us a movement, mostly the first read of the rows; the rewind
// (P_STOCKREWIND) 0.27 to 0.33 s, 2.7 to 3.3 us: BELOWPRICE cleared
// 0.07 s, the sums 0.06, the layers' sums grouped after a sort 0.08, the
// walk back from the stock as it stands 0.13 (over all of them: the stock
// is below zero there); P_STOCKREPLAY,
// its cursor and loop, 1.6 to 2.2 s, 16 to 22 us; the bill's own line,
// the agency look-ups, the credences, the accounts rolled up and the
// balance check together 10 to 12 ms; the commit 6 ms. Outside the
// replay a quarter of the time, 6 to 7 us a movement, all of it passes
// over the later movements themselves.
// The rewind now adds them up in one statement and walks back over them
// only from a stock at or below zero, clearing BELOWPRICE as it goes (no
// pass of its own), and P_REPLAYSTOCKADD looks for where a movement
// arrived only for bills whose type moves goods (the type code the
// movement carries): 402,000 page fetches became 102,000. Alone in isql,
// six rounds in one process (CPU, load 5 to 7): the rewind 0.24 to 0.42 s
// became 0.21 to 0.22 s, P_REPLAYSTOCKADD 0.14 to 0.25 s became 0.14 to
// 0.19 s. One walk back over every later movement that added them up too
// was slower where the stock ends above zero (the walk back then stops at
// once): on the million 30.8, 25.3, 24.7 s became 32.0, 32.5, 26.9 s of
// CPU (load 3 to 10). This benchmark, the template before and after side
// by side (Release, load 4 to 10 with other engineers' tests), CPU per
// repetition:
//                                    before                 after
//   20,000 movements, 10,000 later   0.257, 0.199, 0.197 s  0.207, 0.198, 0.208 s
//   all 20,000                       0.408, 0.432, 0.426 s  0.431, 0.409, 0.421 s
//   100,000, 10,000 later            0.208, 0.209, 0.310 s  0.293, 0.300, 0.303 s
//   all 100,000                      2.97, 3.11, 3.05 s     3.31, 3.06, 2.05 s
// within the noise of the load: a pass over the later movements is 1 to
// 3 us a movement of the 20 to 30 a recompute takes.
// The first repetition of a million was the slowest (30.8 against 25.3
// and 24.7 s above; 28.0 against 19.4 and 19.3 s on the quiet machine).
// The benchmark now reads every table the untimed compute wrote through
// once before it measures, so that the engine collects the record
// versions and index keys the compute left, as a shop's engine has long
// done (its garbage collection and sweep) when a back-dated bill comes:
// that took 1 s on the million and 0 s on 100,000, so few were left.
// On 100,000 movements two recomputes in turn wrote again 42 and 54
// movements: the first writes no more than the next. On the million,
// before and after side by side (Release, the loop body before it took
// lines without calls, load 4 to 19 with the test suite beside it), per
// repetition, CPU:
//   BackDatedPost/10000     0.352, 0.315, 0.233 s  ->  0.213, 0.314, 0.343 s
//   BackDatedPost/1000000   21.5, 30.1, 28.1 s     ->  28.9, 20.8, 34.4 s
// The first repetition is not the slowest in every run (21.5 s before):
// the spread is the machine's load, and these passes are within it.
//
// The cursor's layers, measured alone (isql, a scratch copy of the
// procedure's cursor with an empty loop body, on a copy of the demo
// profile holding 100,000 movements of one goods in one store house, a
// quarter of them coming in; CPU, four rounds, load 5 to 10): the
// movements read along IDX_STOCKIO_GOODS as they are 0.11 s, grouped by
// line with the aggregates the loop reads 0.33 s, fetched into the loop
// 0.35 s; the union of the two sources with the derived tables around it
// and the per-row cost method, transfer test and batch 0.70 s. An explicit
// cursor for each source (the single store house's grouped movements,
// the rows gathered in TMP_REPLAYLINE), the one opened and fetched into
// the same loop body, with the cost method, the transfer test and the
// batch worked out in the body: 0.55 s; those and the defaults in one
// statement each (or in the cursor's select): 0.49 to 0.53 s. So the
// grouping costs about 2 us a line, the reading 1, the per-line facts 1.5
// (the transfer test kept per bill type cost more than worked out for
// every line: the comparison of the type's code is the dearer part, so
// it is worked out every time). The whole recompute, Release, before and
// after side by side (load 5 to 17, another engineer's benchmark pair and
// random posting tests beside them), CPU per repetition:
//                                    before                 after
//   20,000 movements, 10,000 later   0.25, 0.24, 0.24 s     0.19, 0.15, 0.14 s
//   all 20,000                       0.47, 0.49, 0.47 s     0.44, 0.43, 0.44 s
//   100,000, 10,000 later            0.24, 0.25, 0.23 s     0.21, 0.22, 0.22 s
//   all 100,000                      2.27, 2.27, 2.37 s     2.02, 2.21, 2.20 s
//   the same again                   2.21, 2.18, 1.54 s     2.14, 2.12, 2.23 s
//   (the cursors alone, without       2.30, 2.23, 2.39 s     1.67, 1.38, 1.42 s
//   the statements folded)
// Exact: the random posting test with seeds 1, 2, 3 and 98, the posting,
// history, books and upgrade tests. About 2 us a line off the cursor in
// isql; in the whole recompute of 100,000 within the load's noise but for
// one pair of runs. The grouping of a line's movements (2 us) and their
// reading (1 us) are what the cursor is made of now.
//
// The three together (the loop body without calls below zero, the rewind
// in one walk, the explicit cursors), Bench/run-all.sh backdated on a
// quiet machine (Release, load 0.4 to 1.2; the profile of a million
// movements made in 551 s, its costs computed in 211 s, the versions
// left collected in 2 s), per repetition, wall (CPU):
//   BackDatedPost/10000     0.222, 0.225, 0.154 s (0.218, 0.221, 0.150)
//   BackDatedPost/1000000   14.8, 21.8, 19.1 s (14.7, 21.7, 19.0)
// against 28.0, 19.4, 19.3 s before them: the first repetition now the
// fastest, the million still one and a half to two times the 10 s of the
// goal, and 7 s apart from one repetition to the next with the machine
// quiet (each repetition posts and commits a bill of its own on the same
// database: what makes the second slower than the first is not known yet).
//
// Before the replay each goods and store house still read every later
// movement four times: P_REPLAYSTOCKADD for where those going out by a
// transfer arrived, P_STOCKREWIND for their sums, again in its walk back
// (or the UPDATE clearing BELOWPRICE) and again for the layers' sums. The
// rewind now asks one statement for all of it (the sums, what came in,
// whether one went out by a bill whose type moves goods while the goods
// have movements in another store house, the dates between which they
// name layers or keep BELOWPRICE); whether the stock was above zero after
// one of them is walked forward from the stock before them only until it
// is, or until what is still to come in could not bring it there (here at
// the first movement of all 100,000, and not at all for the last 10,000,
// below zero by more than all that came in); the layers' sums and the
// clearing read only the dates found (here the first hour of the year,
// where the stock was above zero). P_REPLAYSTOCKADD calls the rewind and
// looks for the arrivals only when it answers that one may have gone
// elsewhere. Asking the type's code of every movement going out (the
// POSITION in the list of moving types) cost more than the rest of the
// rewind (in isql 0.22 to 0.30 s against 0.07 to 0.13 s on all 100,000),
// so it is asked only where the goods have movements in another store
// house. Exact: the random posting test with seeds 1, 2, 3
// and 98, the posting, history, books, money and upgrade tests; a history
// test counts the movements read (about three a later sale, where the
// passes read six). In isql on a copy of the computed profile of 100,000
// movements, the procedures before and after in one database, six rounds
// (load 12, the test suite beside it), CPU: all 100,000 0.42 to 0.71 s
// became 0.08 to 0.12 s, the last 10,000 0.04 to 0.07 s became 0.01 to
// 0.02 s: from 4 to 7 us a later movement to about 1. This benchmark on
// 100,000, the template before and after side by side (Release, load 6
// to 8), CPU per repetition:
//                                    before                 after
//   100,000, 10,000 later            0.170, 0.173, 0.243 s  0.208, 0.191, 0.222 s
//   all 100,000                      2.45, 1.75, 1.64 s     2.17, 1.42, 1.20 s
// On the full profile of a million movements (made in 637 s, its costs
// computed in 203 s; load 3 to 6, two other engineers' million-movement
// runs beside it), per repetition, wall (CPU):
//   BackDatedPost/10000     0.127, 0.190, 0.150 s (0.121, 0.145, 0.126)
//   BackDatedPost/1000000   15.3, 18.8, 16.4 s (15.0, 18.7, 16.3)
// against 14.7, 21.7, 19.0 s of CPU on the quiet machine before: the
// passes were 4 to 6 us of the 15 to 22 a later movement costs, about
// 1 us is left of them, and the spread from one repetition to the next
// is still larger than that.
//
// The cursor of a single store house then read the movements as they are,
// along the same index, and the loop adds a line's movements up itself
// (the figures MAX, MIN, SUM and COUNT gave, nulls included), reading the
// next movement ahead: a line of one movement, most of them, takes its
// figures as they are, and the engine groups nothing. The cursor alone
// with an empty loop body over 100,000 later movements (isql on one
// computed profile, the three cursors in turn, six rounds), CPU:
//                                  load 11                 load 5
//   grouped by the engine          0.35, 0.35, 0.36,       0.62, 0.54, 0.56,
//                                  0.40, 0.47, 0.50 s      0.57, 0.56, 0.57 s
//   grouped in the loop (as now)   0.24, 0.25, 0.25,       0.41, 0.40, 0.40,
//                                  0.25, 0.25, 0.42 s      0.42, 0.43, 0.42 s
//   the movements read alone       0.14, 0.14, 0.15,       0.22, 0.24, 0.24,
//                                  0.15, 0.15, 0.25 s      0.23, 0.25, 0.25 s
// about 1.1 to 1.5 us a line off the 2 to 3 us the grouping took. What
// the loop's grouping costs (a third series, load 3: the movements alone
// 0.13 s, grouped in the loop 0.23 to 0.26 s, by the engine 0.33 to
// 0.35 s): with the line's figures not taken over from the movement read
// ahead, the rest of it 0.17 to 0.18 s, so about 0.6 us a line goes into
// those two dozen assignments and 0.4 us into the read ahead itself. Exact:
// the random posting test with seeds 1, 2, 3 and 98, the posting,
// history, books, money and upgrade tests, and line by line against the
// grouped cursor on 44,286 made-up movements in 19,444 lines of one to
// ten movements with nulls in every column: the same figures. The whole
// posting of a bill before all 100,000 in isql, the earlier and present
// procedure on two copies of the computed profile in turn, each posting
// rolled back (13 rounds, load 5 to 11), CPU: lowest 1.42 s and 1.27 s,
// medians 1.70 s and 1.67 s; the rounds fall in two groups, 1.3 to 1.7 s
// and 2.0 to 2.5 s, whichever the procedure. This benchmark on 100,000
// movements, before and after side by side (Release, load 5 to 16 with
// other engineers' tests and builds), CPU per repetition:
//                                    before                 after
//   10,000 later                     183, 253, 192 ms       160, 147, 184 ms
//   all 100,000                      1.94, 1.51, 1.51 s     1.59, 2.25, 1.37 s
//   the same, five repetitions       370, 261, 177,         150, 169, 198,
//                                    201, 309 ms            233, 295 ms
//                                    1.62, 2.51, 1.88,      1.92, 2.24, 1.49,
//                                    2.05, 2.48 s           1.42, 2.11 s
//   first in first out, 10,000 later 256, 269, 243 ms       150, 226, 210 ms
//   all 100,000                      2.27, 2.41, 2.33 s     2.37, 1.45, 2.06 s
//   last in first out, 10,000 later  204, 344, 218 ms       197, 200, 199 ms
//   all 100,000                      2.50, 2.18, 4.09 s     4.61, 3.41, 2.42 s
// (the first pair with the read-ahead state still set for every line, three
// statements more). The gain of about 0.1 s on all 100,000 is within the
// spread of the repetitions here, which is several times larger. On the
// full profile of a million movements (made in 632 s, computed in 219 s,
// the versions left collected in 2 s; load 3 to 10, other engineers'
// million-movement runs beside it), per repetition, wall (CPU):
//   BackDatedPost/10000     0.233, 0.233, 0.349 s (0.226, 0.226, 0.278)
//   BackDatedPost/1000000   14.6, 15.3, 20.3 s (14.5, 15.3, 20.1)
// against 14.7, 21.7, 19.0 s of CPU before on a quiet machine: the same
// within the spread of the repetitions, still one and a half to two times
// the 10 s of the goal.
//
// Why the repetitions differ: not in the database. Each repetition of the
// million does the same work in the engine (Release, the installed page
// cache of 2048 pages of 16 KB; QZ_BENCH_ENGINE_STATS): 154,670 to
// 155,040 page reads, 9.17 million page fetches, 5.50 million records
// read along indexes (STOCKIO 5.0 million, five passes over the later
// movements, measured before the two steps above; BILLDETAIL 250,000,
// the batch of every line that came in;
// STOCK_BATCH 250,000); it writes again 34 to 44 movements, 16 lines and
// bills, the stock row some 200 times and the layers some 250 times, a
// dozen more each repetition (each earlier purchase of the benchmark moves
// a few more costs); no BELOWPRICE is set or cleared (the stock ends above
// zero). The engine's garbage collector purges 100 to 150 old record
// versions of a posting and expunges 35 to 40, in its own thread, and the
// next repetition reads some 430 back versions: nothing piles up. Without
// the book checks between repetitions (QZ_BENCH_CHECKS=0) the spread stays,
// thread CPU per repetition: 21.9, 24.7, 22.9, 16.0, 15.3 s (load 6 to 9
// falling to 4); 15.4, 21.7, 15.5, 18.0, 15.7 s (load 3 to 5); with them,
// as the benchmark runs, 15.7, 22.7, 19.3 s (load 3 to 5). The thread
// moves between processors 0 to 5 times a repetition; held on one
// processor (taskset), two runs side by side took 25.3, 15.7, 16.1, 15.3,
// 20.6, 15.6 s on one and 22.5, 23.5, 23.3, 23.1, 22.2, 22.3 s on the
// other, while an arithmetic loop on each of the two processors took the
// same time throughout (within 4 %); the recompute's cursor alone over the
// million, in isql on those two processors side by side: 1.65 to 1.78 s
// and 2.42 to 2.48 s. Two runs side by side (load 3 to 5), one 24.6,
// 25.3, 25.0, 24.2, 25.2 s, the other 25.4, 21.8, 14.6, 14.2, 14.0 s. The
// same work costs 15 to 25 s of CPU by where the process runs on this
// machine, a virtual one shared with other engineers' million-movement
// runs and their book checks: a process can be slow in every repetition,
// or for a while. The work is bound by memory, not by arithmetic, so what
// reads less memory is also what narrows the spread. The goal's "the same
// in every repetition" holds here within about 10 % in a good stretch
// (16.6, 17.2, 15.9, 16.1, 16.3 s), not from one run to the next.
//
// The page cache (DefaultDbCachePages, FIREBIRD naming a folder whose
// firebird.conf includes the installed one) changes the reads, not the
// spread. The database of the million is 3 GB (191,904 pages); a
// recompute touches some 90,000 pages (1.4 GB): STOCKIO's 12,192 data
// pages and the leaves of its two goods indexes (some 8,000), read again
// in each of its five passes when the cache is small, and BILLDETAIL's
// 66,672 data pages (a line of 1,030 bytes that unpacks to 59 KB). Runs
// side by side (load 3 to 9), thread CPU per repetition:
//   2048 pages (32 MB)     155,000 reads     16.6, 17.2, 15.9, 16.1, 16.3 s
//   131072 pages (2 GB)    none after the    21.7, 23.2, 22.3, 26.9, 17.0 s
//                          first's 74,000
//   2048 pages             155,000           24.6, 25.3, 25.0, 24.2, 25.2 s
//   131072 pages           none after the    25.4, 21.8, 14.6, 14.2, 14.0 s
//                          first's 74,000
//   2048 pages             155,000           15.4, 21.7, 15.5, 18.0, 15.7 s
//   16384 pages (256 MB)   115,000           15.7, 19.1, 23.0, 17.1, 20.2 s
//   2048 pages             155,000           21.9, 24.7, 22.9, 16.0, 15.3 s
//   65536 pages (1 GB)      77,000           24.4, 18.9, 24.6, 19.5 s
// A page read from the system's file cache costs some 5 us of system time,
// 0.6 to 1.2 s a repetition: what a cache holding all that a recompute
// touches saves at best (14.0 s with 2 GB and no reads, 15.0 s at best
// with 2048 pages), within the spread. A shop's server keeps the engine's
// 2048 pages for this; the 10 s of the goal are not in the cache.
//
// Where else the time goes, for the steps after this one (perf, sampling
// the process over five repetitions): 69 % of the samples in the engine,
// 9 % in the system (the page reads) and 11 % with ICU's converter code in
// their stack (the engine opens a converter for GBK text each time it
// converts; which statements of the recompute convert was not found:
// not the type code's POSITION in the list of transfer types, which over
// the million movements in isql costs nothing measurable). The batch of each line that came in, read from BILLDETAIL (a
// record unpacked to 59 KB for one column): in isql, the cursor of the
// lines that came in over the million 1.6 s, with that look-up 3.4 s, and
// 67,000 of the recompute's page reads.
//
// The converter was the type code's test after all, in the procedure as
// the template compiles it: its text literals are in the builder's
// connection's character set (UTF8), and every comparison or search of
// GBK text with them opens ICU's converter (a statement in isql compiles
// its literals otherwise, which is why the test above cost nothing).
// A million rounds of a PSQL loop compiled through a UTF8 connection
// (isql, CPU): the empty loop 0.34 s; POSITION('|' || TCODE || '|' IN
// MOVETYPES) 3.10 s; TCODE = 'XX' 2.17 s; a greater-than between two GBK
// variables (the loop's MAX of the type code) 1.86 s; the code's bytes
// (CHARACTER SET OCTETS) searched among the list's bytes 0.81 s. So the
// replay now looks for a line's type among the list's bytes first and as
// text only where the bytes are found (a code not found among the bytes
// is not in the list; one found may sit across a double-byte character
// there, so the text decides), and keeps the type code of a line's
// movements without comparing them as text when their bytes are the
// same; the rewind and P_REPLAYSTOCKADD look for the types of movements
// going out the same way (a statement over 500,000 rows in isql: 1.65 s
// as text, 0.42 s with the bytes first; not in this benchmark, whose
// goods are in one store house). Exact: the random posting test with
// seeds 1, 2, 3 and 98 (transfers among its bills), the posting,
// history, books, money and upgrade tests. Release, on 100,000
// movements, before and after side by side (load 5 to 6), CPU per
// repetition:
//                                    before                 after
//   10,000 later                     117, 112, 168, 113, 179 ms   170, 101, 88, 101, 94 ms
//   all 100,000                      1.36, 1.07, 1.20, 1.92, 1.72 s   1.09, 0.88, 0.90, 0.90, 0.89 s
// On the full profile of a million movements, both runs side by side
// (Bench/run-all.sh backdated, the profile made in 624 s and 609 s, its
// costs computed in 222 s and 183 s; load 6 falling to 2), per
// repetition, wall (CPU):
//                           before (the three steps above)     after
//   BackDatedPost/10000     0.189, 0.118, 0.120 s              0.108, 0.136, 0.160 s
//                           (0.183, 0.113, 0.112)              (0.104, 0.132, 0.151)
//   BackDatedPost/1000000   17.7, 10.5, 10.9 s                 13.6, 8.95, 8.71 s
//                           (17.6, 10.5, 10.8)                 (13.5, 8.94, 8.69)
// The second and third repetitions of the million now within the 10 s of
// the goal; the first is still the slowest, by 4 to 7 s in both runs.
//
// A line's batch now comes with its movements too (STOCKIO.LINEBATCH,
// filled by T_STOCKIO_LINE, given again to the line's movements by
// T_BILLDETAIL_BATCH whenever posting or the recompute sets the line's
// batch after writing them, by the upgrade on older profiles), so the
// replay of a single store house reads no line at all: each line that
// came in or goes out by batch read its BILLDETAIL record (1,030 bytes
// that unpack to 59 KB) for that one column. The lines gathered of
// several store houses carry it as it was when they were gathered and
// read it from the line once the recompute has set a line's batch; a line
// whose movements carry no batch (written before they carried it, were
// the upgrade's fill stopped) reads it from the line as well. In
// isql on the computed profile of 100,000 movements, the 25,008 that came
// in read with their carried batch: 0.09 to 0.10 s of CPU, 3,500 page
// reads; with the look-up of their lines as before: 0.25 to 0.27 s,
// 10,100 page reads (about 6.5 us a line that came in). Exact: the random
// posting test with seeds 1, 2, 3 and 98, the posting, history, books,
// money, closing, bill service and upgrade tests. Release, on 100,000
// movements, before and after side by side (load 0.4 to 3), per
// repetition, CPU:
//                                    before                 after
//   10,000 later                     140, 141, 138 ms       106, 114, 110 ms
//   all 100,000                      1.33, 1.35, 1.18 s     0.97, 1.05, 0.97 s
//   the same again, five repetitions 1.12, 1.13, 0.96,      0.89, 0.77, 0.73,
//                                    0.84, 0.85 s           0.65, 0.66 s
// A recompute of all 100,000 reads 1,000 to 1,100 pages instead of 8,700
// (the 10,000 later: 152 instead of 830), fetches 415,000 to 435,000
// pages instead of 520,000 and reads 25,000 records fewer along indexes:
// 2 to 3.5 us a later movement less, a fifth to a quarter of the
// recompute. On the million, both runs side by side on kept profiles
// (QZ_BENCH_COMPUTED_PROFILE, no book checks, load 3 falling to 2), per
// repetition, CPU:
//                           before                          after
//   BackDatedPost/10000     144, 96, 112, 110, 153 ms       173, 111, 107, 73, 73 ms
//   BackDatedPost/1000000   11.2, 8.16, 8.29, 8.50, 8.54 s   7.24, 6.39, 6.40, 6.42, 9.60 s
// with the same engine work in every repetition of a run: the million
// reads 38,300 pages instead of 105,600, fetches 4.07 million instead of
// 5.14 and reads 2.25 million records along indexes instead of 2.50.
//
// Why one repetition of the million is slower than the others: not the
// work. Run alone, with nothing else on the machine (load about 1), on the
// kept profile without book checks, twelve repetitions of the million in
// three runs (two after the 10,000's, one without them) took 6.15 to 6.63 s
// of CPU, the first as the others, each with the same page reads, fetches
// and index reads to within half a percent. With another program beside
// it (the other side of a side-by-side run, a build, the tests), the same
// work took 7.2 to 13.4 s of CPU, mostly user time, and the slow one was
// whichever repetition met the other program's busiest stretch: the
// first in the side-by-side runs, where both programs start their own
// repetitions together, the second or the fifth in others. The first
// repetition touches about 700 new memory pages where the others touch
// 60, too few to be seen. This machine also runs the kernel's proactive
// reclaim (DAMON, paging out file pages left unused for about a minute),
// which the two minutes of each book check give time to act; that it is
// what makes a repetition after a check slower was not measured. The
// whole run with its book checks (Bench/run-all.sh backdated, the profile
// made in 587 s, its costs computed in 210 s, load 1): BackDatedPost/10000
// 0.110, 0.108, 0.074 s; BackDatedPost/1000000 6.33, 9.67, 7.50 s (CPU
// 6.32, 9.66, 7.48).
// Again on a quiet machine (Bench/run-all.sh backdated, load 1 to 1.8,
// the profile made in 571 s): BackDatedPost/10000 0.12, 0.08, 0.11 s;
// BackDatedPost/1000000 6.25, 6.27, 6.19 s. This profile's stock is below
// zero where the recompute starts, so the later sales take from no
// layer: on a profile whose stock stays above zero, where the recompute
// updates a layer for every later line, it is slower by far
// (BillPostBench's BackDatedPost: 10,000 later movements in 2.5 to 3.2 s,
// with some 7,300 synchronous page writes).
// After the replay kept the first layer in variables and the recompute held
// the stock row's LAYERQTY (BillPostBench's BackDatedPost then 0.85 s),
// Bench/run-all.sh backdated (load 1, the profile made in 527 s):
// BackDatedPost/10000 0.08, 0.07, 0.12 s; BackDatedPost/1000000 10.16,
// 9.97, 6.61 s (CPU 10.14, 9.96, 6.59). The engine's work on the million is
// what it was (page reads 38,300, fetches 4.07 million, index reads 2.25
// million), and the machine was slower that day: on kept profiles, no book
// checks, run one after the other, the template as it was (its profile
// kept from before) 10.06, 9.90, 9.89 s and then 9.82, 10.40, 6.99 s of CPU,
// the changed one 10.38, 10.29, 10.30 s and 10.00, 10.08, 11.78 s, each
// repetition with the same engine counts as the other template's.
//
// With the stock above zero throughout (QZ_BENCH_STOCK=above: the purchase
// that computes the profile brings in all that is sold, at 1.00, so the
// later sales take from its layer and the later purchases' layers still
// hold what they brought in; made in 540 to 645 s, computed in 180 to
// 185 s; Release, load 1 to 2.3, no book checks unless said), per
// repetition, wall (CPU):
//   the recompute writing every later purchase's layer twice (taken back,
//   put again): not measured on this profile (BillPostBench's
//   BackDatedPost, 10,000 later movements above zero, took 2.4 s so)
//   those layers left as they are (walks over the layers ending where the
//   recompute stands), the books checked after each repetition:
//     10,000        1.47, 1.41, 2.11 s
//     1,000,000     19.9, 13.3, 12.6 s (16 rows written in all)
//   what was left there (the engine's trace of the 10,000): the rewind's
//   sum of the 247,502 layers dated before the bill through
//   P_STOCKLAYERORDER 0.56 s and the replay's first P_STOCKOPENINGLAYER,
//   four sums over the same layers, 0.45 s; of the million, the replay's
//   loop 16 s, each later sale taking part of the first layer through the
//   whole plain take
//   the rewind adding the layers up once, and at the average making the
//   stock they no longer hold a layer itself from those sums; a sale that
//   takes part of the first layer and comes out as it was moving only
//   the variables; a receipt of one movement taking it as the walk read it:
//     10,000        0.56, 0.50, 0.51 s (0.56, 0.49, 0.50)
//     1,000,000     9.77, 9.95, 10.11 s (9.76, 9.93, 10.09)
//   with the same engine work in each (the million: 66,100 page reads, 6.8
//   million fetches, 4.25 million index reads, 17 rows updated). The
//   million's rewind, two passes over the later movements (their sums, and
//   their layers' sums grouped after a sort) and a look-up of each later
//   purchase's layer, takes some 3.8 s of it.
// On the usual profile (below zero) the same template did the same engine
// work as before (38,300 page reads, 4.07 million fetches, 2.25 million
// index reads on the million): made in 595 s, computed in 217 s, no book
// checks, BackDatedPost/10000 0.19, 0.12, 0.12 s, BackDatedPost/1000000
// 10.24, 10.01, 10.78 s; then on kept profiles one after the other, the
// template before this (its profile kept from before) 7.34, 6.95, 6.86 s
// and this one 7.15, 7.43, 9.99 s (load 0.7 to 1).
//
// A line of one movement that goes out plainly and comes out as it was is
// now done with before the walk state is looked at, and above zero its
// share is checked against the money it booked (to the cent, within 0.49
// of a cent of the share worked out in doubles from whole quantities)
// instead of worked out by F_MONEYSHARE, whose call alone cost some
// 20,000 instructions. This machine's speed moved by up to 40 % between
// runs minutes apart, with the same engine work (the million above zero
// 8.6 to 15.7 s for one and the same template), so the change was
// measured by instructions: valgrind's callgrind over the timed posting
// only, on profiles of 100,000 movements (QZ_BENCH_MOVEMENTS), in
// thousand millions:
//                         before   after
//   above zero            13.03    11.37 (-12.7 %; the replay 9.0 -> 7.4)
//   below zero             9.77     9.22 (-5.6 %)
// Of the 11.37 above zero, by the same count with parts of the replay cut
// away: the rewind and the rest of the posting 4.0 (the rewind's grouped
// sums of the layers 1.5 of it), the replay's fetch of the movements 2.35
// (a bare loop fetching the same columns of the million in PSQL takes
// 2.2 s), the line's figures made from them 1.2, the rest of the lines 3.8.
// Forming the grouped sums without the type's code in the sorted rows was
// tried: the same count, not kept. Timed (Release, load 0.6 to 1.0 in the
// machine, no book checks), before and after on the same kept profiles:
//   the million above zero alone, one repetition each, alternating:
//     before 10.0, 10.0, 10.9 s; after 8.29, 8.40 s (and once 12.4 s)
//   after the 10,000, one repetition each: before 10.28 s, after 8.47 s
//     (thread CPU the same; 66,152 page reads, 6.84 million fetches each)
//   three repetitions, one run after the other, some minutes later, as the
//   host had slowed (the first run of the same template took 12.1 to 12.4
//   s a quarter of an hour before):
//                          before                after
//     above zero 10,000    0.70, 0.69, 0.59 s    0.76, 0.67, 0.69 s
//     above zero million   14.68, 14.21, 14.39   12.62, 12.51, 12.45
//     below zero 10,000    0.20, 0.11, 0.12      0.19, 0.12, 0.10
//     below zero million   10.28, 10.89, 11.16   9.92, 10.08, 10.11
//   and below zero on a faster stretch, after: the million 6.40, 6.31,
//   6.23 s.
// With the books checked after each posting, one repetition: above zero
// 0.54 s and 8.14 s, below zero 0.19 s and 9.58 s; the books sound.
//
// After bills of one date and time came to count in the order they are
// posted (the movements and layers walked by BILLORDER instead of the
// bill's id), on the full profile of a million movements (made in 2286 s,
// computed in 390 s, at load 20 to 40; Release, the kept profile), the
// million alone, five repetitions, wall (thread CPU):
//   no book checks, load 18 -> 8.6:   12.04, 12.29, 12.00, 12.26, 11.67 s
//                                     (12.03, 12.22, 11.98, 12.09, 11.66)
//   the books checked after each      14.39, 18.89, 17.04, 15.90, 14.42 s
//   (sound every time), load 5.7 ->   (12.69, 12.12, 12.18, 12.26, 11.66)
//   15.5 with other engineers' runs
// the engine's work the same in each (39,100 to 39,500 page reads, 611 to
// 618 MB read from the system's cache) and the processor time within 4 %
// of its median with the checks between and within 3 % without: it did
// not rise from one repetition to the next. 10,000 later movements took
// 0.16 and 0.12 s of CPU in the two repetitions of a longer run. The
// million is 12 s of CPU on this machine under this load, where the same
// work took 6.2 to 6.3 s on a quiet day (above): above the 10 s of the
// goal here.
// Layers counting by the line that made them as well (STOCK_BATCH's
// BILLDETAIL_ID, LINEORDER, LINEKEY) left that work as it was: the full
// profile made in 872 s and computed in 249 s, the million alone, no book
// checks, on a quiet machine (load 1.2 falling to 0.02), five
// repetitions: 11.24, 11.23, 11.21, 11.18, 11.24 s (CPU 11.23, 11.22,
// 11.20, 11.16, 11.22; 0.23 % apart), and three more on the kept profile
// 11.20, 11.09, 11.14 s of CPU, each with 39,360 to 39,480 page reads, 4.05
// to 4.07 million fetches and 2.25 million index reads: the engine's work
// of the runs of 6.2 to 6.4 s above, on a host slower that day (iconv's
// GBK decoding in StrFuncsBench 490 MB/s, where it read 644 MB/s before).
//
// Where the instructions of that recompute go, counted as before
// (callgrind over the timed posting only, QZ_BENCH_MOVEMENTS=100000, the
// usual profile below zero, all 100,000 later movements; thousand
// millions, P_STOCKREPLAY cut short at each point on copies of one kept
// profile): the whole posting 8.35; without the replay (the rewind, the
// bill's own posting, its credences) 1.13; the replay's cursor fetched in
// a bare loop 2.99 (1.86 of it, 19,000 a movement); the lines made from
// the movements 4.58 (1.60 more, 16,000 a line: the movement read ahead
// copied into the line's two dozen variables, 1.18 by itself, measured by
// copying them twice); the cost method and the transfer test 5.20; the
// rest of the lines 8.35 (3.15: 75,000 lines going out plainly, 25,000
// filling the shortfall). A line going out plainly below zero is now told
// from the movement read ahead, before it is copied: when the movement
// after it is of another line it is done with as it was, without the
// copies (a line of several movements reads its first two again by their
// ids and goes the usual way). The whole posting 8.35 -> 7.42 (-11.2 %),
// the replay 7.22 -> 6.29. Exact: the book cases, the random posting
// test with seeds 1, 2 and 3, the posting, history, procedures, money,
// repair and upgrade tests.
// Timed on the million (the kept full profile above, its recompute's
// procedures put in place on a copy; no book checks, Release, load 2.2
// falling to 1.0), three repetitions of each one after the other: this
// one 9.92, 9.86, 10.06 s (CPU 9.91, 9.85, 10.06), the one before 11.35,
// 11.15, 11.14 s (CPU 11.34, 11.15, 11.13); then this one five times
// 9.85, 9.90, 9.80, 10.01, 10.27 s (CPU 9.84, 9.89, 9.80, 9.99, 10.25).
// Not clearly under the 10 s: after such a sale the next line was still
// read through the loop's head, its two dozen copies and its tests. The
// lines after it that come out as they were, sales going out as it did
// and goods coming in that fill the shortfall all of them at the money
// they booked, are now done with in an inner loop: each is read, tested
// against what the line before left (a sale's money by F_MONEYOF's rule
// for its whole quantity, a fill's by F_MONEYSHARE's, the fill's layer
// read by its id) and added to the stock in the variables; a fill whose
// layer is gone goes the long way, read again. Counted as before on
// 100,000: the whole posting 7.42 -> 6.68 with the sales alone in the
// inner loop, -> 5.74 with the fills too (-23 %). Exact: the book cases
// (two new ones: sales below zero around a fill after a back-dated
// sale, first in first out and at the average), the random posting test
// with seeds 1, 2, 3, 5 and 7, the posting, history (a fill whose layer
// is gone), procedures, books and repair tests.
// Timed on the million (the kept profile with each recompute's
// procedures put in place on a copy; no book checks, Release, load about
// 1, the copy now written out before the first repetition), sets of
// three one after the other, the one before and this one: 11.60, 11.10,
// 11.20 s / 8.13, 8.83, 7.88 s; 10.90, 11.92, 11.34 s / 7.91, 7.59,
// 7.54 s; 11.76, 11.51, 11.52 s / 8.42, 10.40, 8.83 s; 11.63, 11.52,
// 11.62 s / 9.30, 8.29, 8.26 s (CPU within 0.03 s of each); the host was
// slower that hour than in the run of 9.89 s above. Five repetitions of
// this one: 8.26, 7.76, 7.80, 7.78, 8.05 s (CPU 8.25, 7.75, 7.79, 7.77,
// 8.03), each with 39,357 to 39,718 page reads, 4.05 to 4.08 million
// fetches and 2.25 million index reads: what differs between repetitions
// is the host's, not the engine's work. After the 10,000 (which leaves
// the procedures compiled), five more: 8.38, 8.22, 8.26, 8.42, 8.32 s (cv
// 0.98 %). Bench/run-all.sh backdated, the books checked after each
// repetition (sound): 10,000 later 135, 86.9, 94.3 ms; the million 8.42,
// 8.29, 8.20 s (CPU 8.40, 8.27, 8.19).

#include "BookInvariants.h"
#include "DemoProfileRows.h"
#include "MovementProfile.h"
#include "ProfileBench.h"
#include "RandomPosting.h"
#include "TestDatabase.h"
#include "TestFolders.h"

#include "IBCConnection.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QHash>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr qint64 kGoods = 700000;
constexpr qint64 kMainStore = 10301;
constexpr qint64 kVendor = 10801;
constexpr qint64 kPurchase = 41;

struct Profile
{
    std::unique_ptr<TestSupport::TempDir> dir;
    std::unique_ptr<TestSupport::Database> db;
    int movements = 0;
    qint64 nextId = 2000000000;
    QString error;
};

Profile gProfile;

// QZ_BENCH_COSTECC: the goods' cost method (0 first in first out, 1 last
// in first out, 2 the moving average, the default).
int CostMethod()
{
    const int method = qEnvironmentVariableIsSet("QZ_BENCH_COSTECC") ? qEnvironmentVariableIntValue("QZ_BENCH_COSTECC") : 2;
    return method == 0 || method == 1 ? method : 2;
}

// QZ_BENCH_STOCK=above: the purchase that computes the profile brings in
// as much as all its sales take out, at the generator's 1.00, so the stock
// stays above zero throughout: every later sale takes from that first
// layer and every later purchase's layer still holds what it brought in.
bool StockAbove()
{
    return qEnvironmentVariable("QZ_BENCH_STOCK") == QLatin1String("above");
}

// The tables a posting writes.
constexpr const char *kWrittenTables[] = {"STOCKIO", "STOCK_BATCH", "STOCK", "BILLDETAIL", "BILL", "CREDENCE", "ACCOUNT"};

// Reads each of them once in a transaction of its own, so that the
// engine collects the record versions and index keys that writes before
// it left.
void readThrough(TIBCConnection &db)
{
    db.StartTransaction();
    for (const char *table : kWrittenTables)
        TestSupport::RowsOf(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table)));
    db.Commit();
}

// QZ_BENCH_ENGINE_STATS=1 prints, for each repetition, what the posting
// and the check of the books after it cost the engine: its page and record
// counters (MON$IO_STATS, MON$RECORD_STATS) of the benchmark's attachment
// and of the engine's own (the garbage collector, the cache writer), the
// thread's and the process's CPU and the bytes read and written; 2 counts
// besides the rows of each table the posting wrote (untimed scans).
int EngineStats()
{
    return qEnvironmentVariableIntValue("QZ_BENCH_ENGINE_STATS");
}

struct Usage
{
    QList<QVariantList> engine; // per attachment kind: 0 this one, 1 the engine's own
    double threadUser = 0, threadSystem = 0, processCpu = 0, clock = 0;
    qint64 readBytes = 0, writtenBytes = 0, reads = 0, minorFaults = 0;
    qint64 migrations = 0, switches = 0; // of the thread from one processor to another, and off it
};

constexpr const char *kEngineCounters[] = {"page reads", "writes", "fetches", "marks", "seq reads", "idx reads",
                                           "inserts", "updates", "deletes", "backouts", "purges", "expunges",
                                           "back-version reads", "fragment reads"};

double seconds(const timeval &t)
{
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

// The "name: number" lines of a file of /proc.
QHash<QByteArray, qint64> procFields(const char *path)
{
    QHash<QByteArray, qint64> fields;
    QFile file(QString::fromLatin1(path));
    if (file.open(QIODevice::ReadOnly))
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QList<QByteArray> parts = line.split(':');
            if (parts.size() == 2)
                fields.insert(parts.at(0).trimmed(), parts.at(1).trimmed().toLongLong());
        }
    return fields;
}

// In the connection's transaction, which must not have read the monitoring
// tables before (they are a snapshot per transaction).
Usage usageNow(TIBCConnection &db)
{
    Usage u;
    u.engine = TestSupport::RowsOf(
        db, QStringLiteral(
                "SELECT IIF(a.MON$ATTACHMENT_ID = CURRENT_CONNECTION, 0, 1), SUM(io.MON$PAGE_READS), "
                "SUM(io.MON$PAGE_WRITES), SUM(io.MON$PAGE_FETCHES), SUM(io.MON$PAGE_MARKS), "
                "SUM(r.MON$RECORD_SEQ_READS), SUM(r.MON$RECORD_IDX_READS), SUM(r.MON$RECORD_INSERTS), "
                "SUM(r.MON$RECORD_UPDATES), SUM(r.MON$RECORD_DELETES), SUM(r.MON$RECORD_BACKOUTS), "
                "SUM(r.MON$RECORD_PURGES), SUM(r.MON$RECORD_EXPUNGES), SUM(r.MON$BACKVERSION_READS), "
                "SUM(r.MON$FRAGMENT_READS) FROM MON$ATTACHMENTS a "
                "JOIN MON$IO_STATS io ON io.MON$STAT_ID = a.MON$STAT_ID "
                "JOIN MON$RECORD_STATS r ON r.MON$STAT_ID = a.MON$STAT_ID GROUP BY 1 ORDER BY 1"));
    u.clock = double(QDateTime::currentMSecsSinceEpoch()) / 1000;
    rusage r{};
    getrusage(RUSAGE_THREAD, &r);
    u.threadUser = seconds(r.ru_utime);
    u.threadSystem = seconds(r.ru_stime);
    getrusage(RUSAGE_SELF, &r);
    u.processCpu = seconds(r.ru_utime) + seconds(r.ru_stime);
    u.minorFaults = r.ru_minflt;
    const QHash<QByteArray, qint64> sched = procFields("/proc/thread-self/sched");
    u.migrations = sched.value("se.nr_migrations");
    u.switches = sched.value("nr_switches");
    const QHash<QByteArray, qint64> io = procFields("/proc/self/io");
    u.readBytes = io.value("rchar");
    u.writtenBytes = io.value("wchar");
    u.reads = io.value("syscr");
    return u;
}

void printUsage(const char *what, const Usage &before, const Usage &after)
{
    std::fprintf(stderr,
                 "  %s (%.1f to %.1f): thread CPU %.2f s (user %.2f, system %.2f), process CPU %.2f s, read %.0f MB in "
                 "%lld calls, written %.0f MB, minor faults %lld, moved between processors %lld times, switched %lld\n",
                 what, before.clock, after.clock,
                 after.threadUser + after.threadSystem - before.threadUser - before.threadSystem,
                 after.threadUser - before.threadUser, after.threadSystem - before.threadSystem,
                 after.processCpu - before.processCpu, double(after.readBytes - before.readBytes) / 1048576,
                 after.reads - before.reads, double(after.writtenBytes - before.writtenBytes) / 1048576,
                 after.minorFaults - before.minorFaults, after.migrations - before.migrations,
                 after.switches - before.switches);
    for (const QVariantList &row : after.engine) {
        QVariantList earlier;
        for (const QVariantList &b : before.engine)
            if (b.value(0) == row.value(0))
                earlier = b;
        QStringList figures;
        for (int i = 1; i < row.size() && i <= int(std::size(kEngineCounters)); ++i) {
            const qint64 d = row.at(i).toLongLong() - earlier.value(i).toLongLong();
            if (d != 0)
                figures << QStringLiteral("%1 %2").arg(QLatin1String(kEngineCounters[i - 1])).arg(d);
        }
        std::fprintf(stderr, "    %s: %s\n", row.value(0).toInt() == 0 ? "this attachment" : "the engine's own",
                     qUtf8Printable(figures.join(QStringLiteral(", "))));
    }
}

// The rows of each table whose latest version the transaction wrote.
void printWritten(TIBCConnection &db, qint64 transaction)
{
    QStringList figures;
    for (const char *table : kWrittenTables) {
        const qint64 rows = TestSupport::RowsOf(db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE RDB$RECORD_VERSION = ?")
                                                          .arg(QLatin1String(table)),
                                                {transaction})
                                .value(0)
                                .value(0)
                                .toLongLong();
        if (rows != 0)
            figures << QStringLiteral("%1 %2").arg(QLatin1String(table)).arg(rows);
    }
    const QList<QVariantList> below = TestSupport::RowsOf(
        db, QStringLiteral("SELECT COUNT(*), COUNT(BELOWPRICE) FROM STOCKIO WHERE RDB$RECORD_VERSION = ?"), {transaction});
    std::fprintf(stderr, "  rows written by the posting: %s (movements with BELOWPRICE %lld)\n",
                 qUtf8Printable(figures.join(QStringLiteral(", "))), below.value(0).value(1).toLongLong());
}

// A profile computed before, kept in the file: copied and opened.
QString reuse(const QString &kept, int movements)
{
    gProfile.dir = std::make_unique<TestSupport::TempDir>(QStringLiteral("back-dated"));
    const QString file = gProfile.dir->filePath(QStringLiteral("BackDated.WDB"));
    QElapsedTimer clock;
    clock.start();
    TestSupport::CopyFile(kept, file);
    // The copy's 3 GB are on the disk before anything is timed: written
    // back during the first repetition they made it the slowest.
    ::sync();
    gProfile.db = std::make_unique<TestSupport::Database>(file);
    TIBCConnection &db = gProfile.db->Connection();
    db.StartTransaction();
    const QList<QVariantList> facts = TestSupport::RowsOf(
        db,
        QStringLiteral("SELECT (SELECT COUNT(*) FROM STOCKIO WHERE GOODS_ID = ?), "
                       "(SELECT COALESCE(COSTECC, 2) FROM GOODS WHERE ID_ = ?), "
                       "(SELECT COALESCE(MAX(ID_), 0) FROM BILL WHERE ID_ >= ?), "
                       "(SELECT FIRST 1 QTY FROM STOCKIO WHERE GOODS_ID = ? ORDER BY GOODS_ID, STOREHOUSE_ID, BILLDATE) "
                       "FROM RDB$DATABASE"),
        {kGoods, kGoods, gProfile.nextId, kGoods});
    db.Commit();
    const qint64 found = facts.value(0).value(0).toLongLong();
    const int method = facts.value(0).value(1).toInt();
    // The generator makes about as many movements as asked for; the
    // profile holds the compute's purchase besides them.
    // The purchase that computed it, the first movement, brought in 10 or
    // all that is sold.
    const bool above = facts.value(0).value(3).toDouble() > 10;
    if (std::abs(found - 1 - movements) > movements / 100 || method != CostMethod() || above != StockAbove())
        return QStringLiteral("%1 holds %2 movements at cost method %3%4, not about %5 at %6%7")
            .arg(kept)
            .arg(found - 1)
            .arg(method)
            .arg(above ? QStringLiteral(" above zero") : QString())
            .arg(movements)
            .arg(CostMethod())
            .arg(StockAbove() ? QStringLiteral(" above zero") : QString());
    gProfile.movements = movements;
    gProfile.nextId = std::max(gProfile.nextId, facts.value(0).value(2).toLongLong() + 10);
    readThrough(db);
    db.StartTransaction();
    std::fprintf(stderr, "%d movements of one goods, their costs computed, copied from %s in %lld s\n", movements,
                 qUtf8Printable(kept), clock.elapsed() / 1000);
    return {};
}

QString grow(int movements)
{
    // QZ_BENCH_COMPUTED_PROFILE names a file that keeps the computed
    // profile for the next runs of the same size and cost method: making
    // and computing it is most of a run.
    const QString kept = qEnvironmentVariable("QZ_BENCH_COMPUTED_PROFILE");
    if (!kept.isEmpty() && QFile::exists(kept))
        return reuse(kept, movements);
    gProfile.dir = std::make_unique<TestSupport::TempDir>(QStringLiteral("back-dated"));
    const QString file = gProfile.dir->filePath(QStringLiteral("BackDated.WDB"));
    TestSupport::CopyDemoProfile(file);
    QElapsedTimer clock;
    clock.start();
    TestSupport::AddHardwareGoods(file, 1, kGoods);
    TestSupport::Exec(file, QStringLiteral("UPDATE GOODS SET COSTECC = %1 WHERE ID_ = %2").arg(CostMethod()).arg(kGoods));
    TestSupport::MovementProfile profile;
    profile.movements = movements;
    profile.linesPerBill = 1;
    profile.firstGoodsId = kGoods;
    profile.goodsCount = 1;
    profile.lastDay = QDate::currentDate().addDays(-1);
    TestSupport::AddPostedMovements(file, profile);
    TestSupport::AddBooksOfMovements(file, profile);
    gProfile.db = std::make_unique<TestSupport::Database>(file);
    TIBCConnection &db = gProfile.db->Connection();
    db.StartTransaction();
    gProfile.movements = movements;
    QStringList problems = TestSupport::BookProblems(db);
    db.Commit();
    std::fprintf(stderr, "%d movements of one goods made in %lld s%s\n", movements, clock.elapsed() / 1000,
                 problems.isEmpty() ? "; the books are sound" : "");
    if (!problems.isEmpty())
        return problems.join(QLatin1Char('\n'));
    // The generator writes every movement at 1.00 a unit and its purchases
    // without the layers and fills posting writes: a purchase dated before
    // all of them has them computed once, as posting would have, so that
    // every repetition meets a profile that posting made.
    clock.restart();
    db.StartTransaction();
    const qint64 id = gProfile.nextId;
    gProfile.nextId += 10;
    const QDateTime first = TestSupport::RowsOf(db, QStringLiteral("SELECT MIN(BILLDATE) FROM STOCKIO WHERE GOODS_ID = ?"),
                                                {kGoods})
                                .value(0)
                                .value(0)
                                .toDateTime()
                                .addSecs(-1);
    double qty = 10;
    double price = 1.9;
    if (StockAbove()) {
        qty = 10 + TestSupport::RowsOf(db, QStringLiteral("SELECT -SUM(QTY) FROM STOCKIO WHERE GOODS_ID = ? AND QTY < 0"),
                                       {kGoods})
                       .value(0)
                       .value(0)
                       .toDouble();
        price = 1;
    }
    TestSupport::PostingRows::Bill(db, id, kPurchase, first, kVendor, qty * price, kMainStore);
    TestSupport::PostingRows::Line(db, id + 1, id, kGoods, qty, price, 1, kMainStore);
    const QString refusal = TestSupport::PostingRows::Post(db, id, 0, 1);
    db.Commit();
    db.StartTransaction();
    problems = refusal.isEmpty() ? TestSupport::BookProblems(db) : QStringList{refusal};
    db.Commit();
    std::fprintf(stderr, "their costs computed as posting does in %lld s%s\n", clock.elapsed() / 1000,
                 problems.isEmpty() ? "; the books are sound" : "");
    if (!problems.isEmpty())
        return problems.join(QLatin1Char('\n'));
    // The lines the compute wrote again leave old record versions and the
    // index keys of the movements it replaced until the engine collects
    // them, which a shop's engine (its garbage collection and sweep) has
    // done long before it posts a back-dated bill. Each table
    // the compute wrote is read through once here, in a transaction that
    // began after it, so that the engine collects them now and not in the
    // first repetition.
    clock.restart();
    readThrough(db);
    std::fprintf(stderr, "old record versions collected in %lld s\n", clock.elapsed() / 1000);
    if (!kept.isEmpty()) {
        gProfile.db.reset();
        TestSupport::CopyFile(file, kept);
        ::sync();
        gProfile.db = std::make_unique<TestSupport::Database>(file);
        std::fprintf(stderr, "kept in %s\n", qUtf8Printable(kept));
    }
    gProfile.db->Connection().StartTransaction();
    return {};
}

void BM_BackDatedPost(benchmark::State &state)
{
    if (!gProfile.error.isEmpty()) {
        state.SkipWithError(gProfile.error.toStdString().c_str());
        return;
    }
    TIBCConnection &db = gProfile.db->Connection();
    const qint64 later = std::min<qint64>(state.range(0), gProfile.movements);
    // Just before the movement that leaves `later` of them after it.
    const QDateTime date = TestSupport::RowsOf(db,
                                               QStringLiteral("SELECT FIRST 1 SKIP %1 BILLDATE FROM STOCKIO "
                                                              "WHERE GOODS_ID = ? ORDER BY BILLDATE DESC, ID_ DESC")
                                                   .arg(later - 1),
                                               {kGoods})
                               .value(0)
                               .value(0)
                               .toDateTime()
                               .addSecs(-1);
    double counted = 0;
    const int stats = EngineStats();
    // QZ_BENCH_CHECKS=0 leaves the books unchecked between repetitions
    // (each check reads every table of the million, some two minutes):
    // for a look at the repetitions alone.
    const bool checks =
        !qEnvironmentVariableIsSet("QZ_BENCH_CHECKS") || qEnvironmentVariableIntValue("QZ_BENCH_CHECKS") != 0;
    static int repetition = 0;
    if (stats && repetition == 0) {
        const QList<QVariantList> cache = TestSupport::RowsOf(
            db, QStringLiteral("SELECT MON$PAGE_BUFFERS, MON$PAGE_SIZE, MON$PAGES FROM MON$DATABASE"));
        db.Commit();
        db.StartTransaction();
        std::fprintf(stderr, "page cache %lld pages of %lld bytes; the database %lld pages\n",
                     cache.value(0).value(0).toLongLong(), cache.value(0).value(1).toLongLong(),
                     cache.value(0).value(2).toLongLong());
    }
    for (auto _ : state) {
        state.PauseTiming();
        const qint64 id = gProfile.nextId;
        gProfile.nextId += 10;
        TestSupport::PostingRows::Bill(db, id, kPurchase, date, kVendor, 19, kMainStore);
        TestSupport::PostingRows::Line(db, id + 1, id, kGoods, 10, 1.9, 1, kMainStore);
        counted = TestSupport::RowsOf(db,
                                      QStringLiteral("SELECT COUNT(*) FROM STOCKIO WHERE GOODS_ID = ? "
                                                     "AND BILLDATE > ?"),
                                      {kGoods, date})
                      .value(0)
                      .value(0)
                      .toDouble();
        db.Commit();
        db.StartTransaction();
        Usage before, posted, checked;
        qint64 transaction = 0;
        if (stats) {
            before = usageNow(db);
            transaction = TestSupport::RowsOf(db, QStringLiteral("SELECT CURRENT_TRANSACTION FROM RDB$DATABASE"))
                              .value(0)
                              .value(0)
                              .toLongLong();
        }
        state.ResumeTiming();
        const QString refusal = TestSupport::PostingRows::Post(db, id, 0, 1);
        db.Commit();
        state.PauseTiming();
        db.StartTransaction();
        if (stats) {
            posted = usageNow(db);
        }
        const QStringList problems = !refusal.isEmpty() ? QStringList{refusal}
                                     : checks           ? TestSupport::BookProblems(db)
                                                        : QStringList{};
        db.Commit();
        db.StartTransaction();
        if (stats) {
            checked = usageNow(db);
            std::fprintf(stderr, "BackDatedPost/%lld, repetition %d:\n", later, ++repetition);
            printUsage("posted", before, posted);
            printUsage("books checked", posted, checked);
            if (stats > 1)
                printWritten(db, transaction);
            db.Commit();
            db.StartTransaction();
        }
        if (SkipOnProblems(state, problems))
            return;
        state.ResumeTiming();
    }
    state.counters["later_movements"] = counted;
}
BENCHMARK(BM_BackDatedPost)
    ->Arg(10000)
    ->Arg(1000000)
    ->UseRealTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunProfileBenchmarks(
        argc, argv, [] { return grow(BenchMovements()); },
        [] {
            gProfile.db.reset();
            gProfile.dir.reset();
        },
        gProfile.error);
}
