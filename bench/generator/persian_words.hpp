#pragma once
// Word lists the generator draws Persian names and notes from.
#include <span>
#include <string>
#include <string_view>

namespace veldo::bench::words {

// A family of stocked articles of one type, sold in one unit.
struct ProductFamily {
  std::string_view type;
  std::span<const std::string_view> items;
  std::string_view unit;
  std::string_view subUnit;  // empty when the unit has no sub-unit
  double subFactor;          // sub-units per main unit
  double minBuyPrice, maxBuyPrice;
};

// A raw material consumed by menu items, with the share one serving uses (in its
// sub-unit when it has one, else in its main unit).
struct RawMaterial {
  std::string_view name;
  std::string_view unit;
  std::string_view subUnit;
  double subFactor;
  double buyPrice;
  double servingQty;
};

struct MenuItem {
  std::string_view name;
  std::string_view unit;
  double sellPrice;
};

std::span<const ProductFamily> productFamilies();
std::span<const std::string_view> brands();
std::span<const std::string_view> grades();
std::span<const RawMaterial> rawMaterials();
std::span<const MenuItem> menuItems();
std::span<const std::string_view> menuNotes();
inline constexpr std::string_view kRawType = "مواد اولیه";
inline constexpr std::string_view kMenuType = "منوی کافه";

std::span<const std::string_view> firstNames();
std::span<const std::string_view> lastNames();
std::span<const std::string_view> supplierPrefixes();
std::span<const std::string_view> supplierWords();
std::span<const std::string_view> personNotes();

// The default cashbox comes first; further accounts are banks and card terminals.
std::span<const std::string_view> accountNames();

std::span<const std::string_view> entryNotes();
std::span<const std::string_view> dispatchNotes();

// A whole number written with Persian digits, as names and notes show it.
std::string persianNumber(long long n);

}  // namespace veldo::bench::words
