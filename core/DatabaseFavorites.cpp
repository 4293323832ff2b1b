// Radio favourites and podcast subscriptions: the two lists the user can put in an order of
// their own. A sort order of 0 means "not placed": such rows list by name. Once the user has
// saved an order, a new row goes last; until then it gets 0 and lands in name order.
#include "core/Database.h"
#include "core/DatabaseStatement.h"

namespace {

// One transaction, so that an order that cannot be written whole leaves the old one as it was;
// it stops at the first row that cannot be written: the rest would fail the same way.
template <typename Record>
bool SaveOrder(const char* update, const std::vector<Record>& records)
{
    if (!DbExec("BEGIN IMMEDIATE", DbLoss::Order))
        return false;
    DbStatement statement(update);
    if (!statement.Ready())
        DbReportWrite(statement.Result(), DbLoss::Order);
    bool saved = statement.Ready();
    for (size_t i = 0; saved && i < records.size(); ++i) {
        statement.Reset();
        statement.Bind(1, static_cast<int>(i + 1));
        statement.Bind(2, std::int64_t { records[i].id });
        saved = statement.Run(DbLoss::Order);
    }
    if (saved && DbExec("COMMIT", DbLoss::Order))
        return true;
    DbExecResult("ROLLBACK");
    return false;
}

RadioFavorite ReadFavorite(const DbStatement& row)
{
    RadioFavorite favorite;
    favorite.id = static_cast<int>(row.Int64(0));
    favorite.name = row.Text(1);
    favorite.url = row.Text(2);
    favorite.created = row.Int64(3);
    favorite.sortOrder = row.Int(4);
    return favorite;
}

PodcastSubscription ReadSubscription(const DbStatement& row)
{
    PodcastSubscription subscription;
    subscription.id = static_cast<int>(row.Int64(0));
    subscription.name = row.Text(1);
    subscription.feedUrl = row.Text(2);
    subscription.imageUrl = row.Text(3);
    subscription.lastUpdated = row.Int64(4);
    subscription.sortOrder = row.Int(5);
    return subscription;
}

} // namespace

int DbAddRadioFavorite(const std::wstring& name, const std::wstring& url)
{
    return DbStatement("INSERT INTO radio_favorites (name, url, created, sort_order) VALUES (?, ?, ?, "
                       "(SELECT CASE WHEN MAX(sort_order) > 0 THEN MAX(sort_order) + 1 ELSE 0 END "
                       "FROM radio_favorites))",
        name, url, DbNow())
        .Insert(DbLoss::Station);
}

std::vector<RadioFavorite> DbLoadRadioFavorites()
{
    DbStatement query("SELECT id, name, url, created, sort_order FROM radio_favorites "
                      "ORDER BY sort_order, name COLLATE NOCASE, id");
    std::vector<RadioFavorite> favorites;
    while (query.NextRow())
        favorites.push_back(ReadFavorite(query));
    return favorites;
}

bool DbUpdateRadioFavorite(int id, const std::wstring& name, const std::wstring& url)
{
    return DbStatement("UPDATE radio_favorites SET name = ?, url = ? WHERE id = ?", name, url, std::int64_t { id })
        .Run(DbLoss::Station);
}

bool DbDeleteRadioFavorite(int id)
{
    return DbStatement("DELETE FROM radio_favorites WHERE id = ?", std::int64_t { id }).Run(DbLoss::StationRemoval);
}

bool DbSaveRadioOrder(const std::vector<RadioFavorite>& favorites)
{
    return SaveOrder("UPDATE radio_favorites SET sort_order = ? WHERE id = ?", favorites);
}

bool DbResetRadioOrder()
{
    return DbExec("UPDATE radio_favorites SET sort_order = 0", DbLoss::Order);
}

int DbAddPodcastSubscription(const std::wstring& name, const std::wstring& feedUrl, const std::wstring& imageUrl)
{
    return DbStatement("INSERT INTO podcast_subscriptions (name, feed_url, image_url, last_updated, sort_order) "
                       "VALUES (?, ?, ?, ?, (SELECT CASE WHEN MAX(sort_order) > 0 THEN MAX(sort_order) + 1 "
                       "ELSE 0 END FROM podcast_subscriptions))",
        name, feedUrl, imageUrl, DbNow())
        .Insert(DbLoss::Subscription);
}

std::vector<PodcastSubscription> DbLoadPodcastSubscriptions()
{
    DbStatement query("SELECT id, name, feed_url, image_url, last_updated, sort_order FROM podcast_subscriptions "
                      "ORDER BY sort_order, name COLLATE NOCASE, id");
    std::vector<PodcastSubscription> subscriptions;
    while (query.NextRow())
        subscriptions.push_back(ReadSubscription(query));
    return subscriptions;
}

bool DbTouchPodcastSubscription(int id)
{
    return DbStatement("UPDATE podcast_subscriptions SET last_updated = ? WHERE id = ?", DbNow(), std::int64_t { id })
        .Run(DbLoss::SubscriptionUpdate);
}

bool DbDeletePodcastSubscription(int id)
{
    return DbStatement("DELETE FROM podcast_subscriptions WHERE id = ?", std::int64_t { id })
        .Run(DbLoss::SubscriptionRemoval);
}

bool DbSavePodcastOrder(const std::vector<PodcastSubscription>& subscriptions)
{
    return SaveOrder("UPDATE podcast_subscriptions SET sort_order = ? WHERE id = ?", subscriptions);
}

bool DbResetPodcastOrder()
{
    return DbExec("UPDATE podcast_subscriptions SET sort_order = 0", DbLoss::Order);
}
