#pragma once
#include <optional>

#include "finance/DateBrain.h"

namespace k7q {

class Core;

// A coupon bond between a settlement and a maturity date: its price for a
// yield and its yield for a price. Coupons fall on dates stepped back from
// maturity by whole months; days are actual calendar days; redemption is
// per 100.
class BondBrain {
public:
    // yield and coupon in percent a year, price and redemption per 100, the
    // two dates as date numbers. Refused dates leave the error report set.
    BondBrain(Core& core, double yield, double price, double settlement, double maturity, double coupon,
              double redemption, bool semi, bool b360);

    bool bSemi = false;  // two coupons a year
    bool b360 = false;   // kept as given; days are always counted actual
    std::optional<DateBrain> dSett;
    std::optional<DateBrain> dMatu;  // after the constructor: the coupon date on or before settlement
    double xCpn = 0;    // annual coupon rate, percent of 100
    double xCall = 0;   // redemption value per 100
    double xA = 0;      // days from the last coupon date to settlement
    double xDSC = 0;    // days from settlement to the next coupon date
    double xYtm = 0;    // yield in percent a year: the search's start and result
    double xPrice = 0;  // price per 100 without accrued interest: the search's target
    double xN = 0;      // coupons still to be paid, the one at maturity included
    double xAccr = 0;   // accrued interest per 100
    double xFpfr = 0;   // the part of the current coupon period after settlement

    // Price per 100 without accrued interest at the yearly yield y (percent).
    double Price(double y);
    // The yearly yield at which Price meets xPrice; the error report says
    // why when no yield does.
    double Yield();
    void Acrrued();

private:
    double Periods() const { return bSemi ? 2 : 1; }
    // Price for the yield per period x (a fraction); NaN for x <= -1.
    double PriceAt(double x) const;

    Core& C;
};

} // namespace k7q
