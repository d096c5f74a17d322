#pragma once
// Values the store keeps for the running program beside its keys: a catalog built from
// the products, a job that spans several calls. Each is made on first use, lives as long
// as the store (so a second store never sees another's values, and none outlives the
// data it was made from) and hears, after every commit, each change of the keys it
// watches with what the key or record was before (Store::onReplace). A value brings
// itself up to date on its next read from what it heard.
//
// Every call runs on the core thread.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace veldo::store {

class Store;
struct Replaced;

class DerivedValue {
 public:
  virtual ~DerivedValue() = default;
  // Whether changes of this key concern the value; none by default.
  virtual bool watches(std::string_view key) const {
    (void)key;
    return false;
  }
  // One change a committed batch made to a watched key, as it was just before. It must
  // not write to the store; the views it gets are valid during the call only.
  virtual void heard(const Replaced& before) { (void)before; }
};

class DerivedValues {
 public:
  explicit DerivedValues(Store& store);
  ~DerivedValues();
  DerivedValues(const DerivedValues&) = delete;
  DerivedValues& operator=(const DerivedValues&) = delete;

  // The value kept under this name; made with make() (returning std::unique_ptr<T>) when
  // there is none or the one kept is of another type.
  template <typename T, typename Make>
  T& get(std::string_view name, Make&& make) {
    auto it = values_.find(name);
    if (it != values_.end())
      if (auto* held = dynamic_cast<T*>(it->second.get())) return *held;
    std::unique_ptr<T> made = make();
    T& out = *made;
    values_.insert_or_assign(std::string(name), std::move(made));
    return out;
  }
  // The value kept under this name when it is of this type; nothing otherwise.
  template <typename T>
  T* find(std::string_view name) const {
    auto it = values_.find(name);
    return it == values_.end() ? nullptr : dynamic_cast<T*>(it->second.get());
  }
  void drop(std::string_view name);

 private:
  bool watches(std::string_view key) const;
  void heard(const Replaced& before);

  Store& store_;
  std::map<std::string, std::unique_ptr<DerivedValue>, std::less<>> values_;
  int listener_ = 0;
};

}  // namespace veldo::store
