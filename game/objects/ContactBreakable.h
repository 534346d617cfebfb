#pragma once
// What a crawling creature asks of a scene object whose body it touches:
// would this damage record break it? Map objects answer it; a creature that
// gets "yes" does not cling to the body and walks through it. Asked from the
// physics step's contact callbacks (the answer must only read the object).
// The object is found through the touched body's owner property; the
// interface owns nothing.
struct DamageInfo;

class ContactBreakable {
public:
    virtual ~ContactBreakable() = default;
    virtual bool IsBrokenByDamage(const DamageInfo& damage) const = 0;
};
