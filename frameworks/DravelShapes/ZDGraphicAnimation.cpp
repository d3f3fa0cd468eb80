/*
 * Keeps the animation type in the standard user defaults and announces each change made through
 * its setter.
 */
#include "DravelShapes/ZDGraphicAnimation.h"

#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"

int ZDGraphicAnimationType() {
    const fnd::UserDefaults& d = fnd::UserDefaults::standardUserDefaults();
    // Absence is tested first to tell a missing value, which means 1, from a stored 0.
    if (d.objectForKey(ZDGraphicAnimationTypeKey).isNull()) return 1;
    return static_cast<int>(d.integerForKey(ZDGraphicAnimationTypeKey));
}

void ZDSetGraphicAnimationType(int type) {
    // Stored before the notification is posted, so observers that read the type get the new value.
    fnd::UserDefaults::standardUserDefaults().setObject(ZDGraphicAnimationTypeKey, fnd::Value(type));
    fnd::NotificationCenter::defaultCenter().post(ZDGraphicAnimationTypeDidChangeNotification, nullptr);
}
