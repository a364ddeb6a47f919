#pragma once
#include <QString>

class DataModule;

// Receipt of finished order lines into a finished-goods or blank warehouse at material + labour
// cost. Each action claims its lines (accept_stock as the user saw it) before writing, so two
// storekeepers never receive one line twice nor choose it from a stale state.
namespace goodsreceipt {

// Labour of a line (alias as2) as its workers are paid for it: good pieces × rate, rounded per
// record; rejects earn nothing and cost nothing.
inline constexpr char kLabourOfLine[] =
    "(select coalesce(sum(round((s.kol_vo - s.brak)::numeric * s.cena, 2)), 0) from accounts_dep.smena s "
    "where s.i_id = as2.id_ii and s.id_doc_item = as2.id)::t_money";

// An exact decimal ("2.1350000") to the nearest hundredth, halves to the even one
// (2.125 → 2.12, 2.375 → 2.38, 2.135 → 2.14).
QString roundCost(const QString &exact);

// "Принять": chooses a line the user saw unchosen (fixing its labour now) or unchooses one he
// saw chosen (labour back to 0). A line changed or received elsewhere meanwhile is left alone
// (ConflictError).
void toggle(DataModule &dm, qint64 lineId, int seenAcceptStock);

// "Принять все": chooses every offered line not yet chosen, each with its labour as "Принять"
// fixes it. Returns how many were chosen.
int chooseAll(DataModule &dm);

enum class Outcome { Received, ZeroQuantity, TakenElsewhere };

// Receives one chosen line into the order, one action: the line claimed (chosen → received),
// the item locked, its stock over all warehouses averaged with the line's cost (in exact
// decimals, so a half is a half), the order's
// warehouse row raised, every row of the item and its cost_price repriced, its shift records
// marked accounted. A line of quantity 0 or one no longer chosen is left as it is.
Outcome receiveLine(DataModule &dm, qint64 orderId, qint64 lineId);

}  // namespace goodsreceipt
