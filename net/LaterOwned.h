// Ownership of a Qt socket whose release may come from inside one of its own
// signals: the owner lets go at once and Qt deletes it from the event loop.
#pragma once

#include <QObject>
#include <memory>

struct DeleteLater
{
    void operator()(QObject* object) const { object->deleteLater(); }
};

template <typename T> using LaterOwned = std::unique_ptr<T, DeleteLater>;

// Takes the object from its holder and detaches it from receiver, so that
// nothing it emits while the caller closes it reaches the component; it is
// deleted later when the result goes.
template <typename T> LaterOwned<T> detach(LaterOwned<T>& holder, const QObject* receiver)
{
    if (holder) QObject::disconnect(holder.get(), nullptr, receiver, nullptr);
    return std::move(holder);
}
