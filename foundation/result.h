#pragma once

#include <QString>

#include <utility>

namespace pemika {

// A value or the description of what went wrong, naming the file, the record or the key.
// An empty error means success.
template <typename T> struct Result {
    T value{};
    QString error;

    bool ok() const { return error.isEmpty(); }
    static Result success(T v) { return Result{std::move(v), {}}; }
    static Result failure(QString description) { return Result{T{}, std::move(description)}; }
};

} // namespace pemika
