#pragma once

#include <QList>

#include <random>

namespace pemika {

// Where the core draws its numbers, so tests can choose them.
class Random {
public:
    virtual ~Random() = default;
    // A uniform fraction, 0 <= f < 1.
    virtual double fraction() = 0;
};

class SystemRandom final : public Random {
public:
    SystemRandom() : m_engine(std::random_device{}()) {}
    double fraction() override { return std::uniform_real_distribution<double>(0.0, 1.0)(m_engine); }

private:
    std::mt19937_64 m_engine;
};

// Hands out the given fractions in turn, then repeats the last one (0 when given none).
class FakeRandom final : public Random {
public:
    explicit FakeRandom(QList<double> fractions = {}) : m_fractions(std::move(fractions)) {}
    double fraction() override {
        if (m_fractions.isEmpty())
            return 0.0;
        const double f = m_fractions[std::min(m_next, m_fractions.size() - 1)];
        ++m_next;
        return f;
    }

private:
    QList<double> m_fractions;
    qsizetype m_next = 0;
};

} // namespace pemika
