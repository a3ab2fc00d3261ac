#pragma once
// A rate per sender address: a bucket of `burst` requests refilled at `perSecond`. Requests
// that find the bucket empty are refused. Kept in memory only (it protects this process); the
// number of addresses remembered is bounded, full buckets being forgotten first.

#include <QHash>
#include <QHostAddress>
#include <functional>

namespace velmora::server {

struct RateLimit {
    double burst = 10;
    double perSecond = 1;
};

class AddressRate {
public:
    static constexpr qsizetype kMaxAddresses = 10000;

    explicit AddressRate(RateLimit limit = {});
    // True when a request from `remote` may go on (and takes one from its bucket).
    bool take(const QHostAddress& remote);
    // Returns one taken by take() whose request came to nothing (it held the place while the
    // request was under way). Never above the burst; nothing for an address forgotten since
    // (a forgotten address counts as a full bucket anyway).
    void giveBack(const QHostAddress& remote);
    const RateLimit& limit() const { return m_limit; }
    void setLimit(RateLimit limit) {
        m_limit = limit;
        m_buckets.clear();
    }
    // Test seam: monotonic milliseconds.
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }

private:
    struct Bucket {
        double tokens = 0;
        qint64 atMs = 0;
    };
    double level(const Bucket& b, qint64 nowMs) const;
    static QString keyOf(const QHostAddress& remote);

    RateLimit m_limit;
    QHash<QString, Bucket> m_buckets;
    std::function<qint64()> m_clock;
};

}  // namespace velmora::server
