#pragma once
// Counts the notifications of one name (optionally from one sender).

#include <vector>

#include "foundation/NotificationCenter.h"

class NoticeCounter {
public:
    NoticeCounter(const char* name, const void* object = nullptr) {
        token_ = fnd::NotificationCenter::defaultCenter().addObserver(name, object, [this](const fnd::Notification& n) {
            ++count;
            objects.push_back(n.object);
        });
    }
    int count = 0;
    std::vector<const void*> objects;

private:
    fnd::ObserverToken token_;
};
