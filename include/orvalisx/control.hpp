// The base of every control: life-cycle events, persisted-property helpers, the roster.
#ifndef ORVALISX_CONTROL_HPP_
#define ORVALISX_CONTROL_HPP_

#include <memory>
#include <string_view>

#include "orvalisx/container.hpp"
#include "orvalisx/export.hpp"
#include "orvalisx/types.hpp"

namespace orvalisx {

/// One row of the roster of public classes.
struct ClassInfo {
  std::string_view name;          ///< the class name, "SortX"
  std::string_view prog_id;       ///< the ProgID, "OrvalisX.SortX"
  std::string_view class_id;      ///< the fixed UUID of the class
  std::string_view interface_id;  ///< the fixed UUID of its default interface "_SortX"
};

/// The roster entry of a class, by name ("SortX") or ProgID ("OrvalisX.SortX");
/// nullptr when there is none.
ORVALISX_API const ClassInfo* find_class(std::string_view name_or_prog_id);

/// Base of the seven controls. Construction is the "created" event; the host
/// then calls InitNew() (new instance) or ReadProperties() (load), may call
/// WriteProperties() (save), and destruction is "destroyed".
class ORVALISX_API Control {
 public:
  /// The "created" event of the class named class_name (a roster name), held by container.
  /// A thread's own container (StandaloneContainer::for_thread(), the default)
  /// is kept alive by the control, so that the control may outlive its thread.
  Control(std::string_view class_name, Container& container);
  /// The "destroyed" event.
  virtual ~Control();
  /// Not copied: a control is one instance, with its own place in its container.
  Control(const Control&) = delete;
  /// Not assigned, for the same reason.
  Control& operator=(const Control&) = delete;

  /// New-instance event: sets the control's defaults.
  virtual void InitNew();
  /// Load event: reads the control's keys from the container, in order.
  virtual void ReadProperties();
  /// Save event: writes the control's keys, each with the Integer 0 default.
  virtual void WriteProperties();

  /// The container that holds this control.
  Container& container() const { return *container_; }

  /// The roster entry: name, "OrvalisX.<Class>" and the fixed UUIDs.
  const ClassInfo& class_info() const { return *info_; }
  /// The ProgID, "OrvalisX.<Class>".
  std::string_view prog_id() const { return info_->prog_id; }
  /// The fixed UUID of the class.
  std::string_view class_id() const { return info_->class_id; }
  /// The fixed UUID of the class's default interface.
  std::string_view interface_id() const { return info_->interface_id; }

 protected:
  /// Reads a persisted key (default Integer 0) converted to a Long.
  Long load_long(std::string_view key) const;
  /// Reads a persisted key (default Integer 0) converted to a Double.
  Double load_double(std::string_view key) const;
  /// Reads a persisted key (default Integer 0) converted to a Boolean.
  Boolean load_boolean(std::string_view key) const;
  /// Writes a persisted key with the Integer 0 default.
  void save(std::string_view key, const Variant& value) const;
  /// Reports a persisted property as changed.
  void changed(std::string_view key) const { container_->PropertyChanged(key); }
  /// Stores a persisted property's new value and reports it as changed.
  template <class T>
  void set_property(T& member, T value, std::string_view key) {
    member = value;
    changed(key);
  }
  /// True when the container is in run mode.
  bool run_mode() const { return container_->UserMode(); }

 private:
  const ClassInfo* info_;
  Container* container_;
  std::shared_ptr<Container> thread_container_;  // set when container_ is a thread's own
};

/// Makes a control from its ProgID ("OrvalisX.SortX") and runs its new-instance
/// event. An unknown ProgID raises error 429.
ORVALISX_API std::unique_ptr<Control> create_control(
    std::string_view prog_id, Container& container = StandaloneContainer::for_thread());

}  // namespace orvalisx

#endif  // ORVALISX_CONTROL_HPP_
