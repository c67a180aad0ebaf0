// The services a control asks of its host, a property store, and a standalone container.
#ifndef ORVALISX_CONTAINER_HPP_
#define ORVALISX_CONTAINER_HPP_

#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "orvalisx/export.hpp"
#include "orvalisx/types.hpp"

namespace orvalisx {

/// The five services a control asks of the host that holds it.
class ORVALISX_API Container {
 public:
  virtual ~Container();
  /// The stored value of a property, or default_value when there is none.
  virtual Variant ReadProperty(std::string_view name, const Variant& default_value) = 0;
  /// Stores a property; default_value is what a later read without it would give.
  virtual void WriteProperty(std::string_view name, const Variant& value,
                             const Variant& default_value) = 0;
  /// Told after a persisted property's setter has stored a new value.
  virtual void PropertyChanged(std::string_view name) = 0;
  /// True in run mode, false in design mode.
  virtual bool UserMode() const = 0;
  /// A modal message with one OK button; returns when it is closed.
  virtual void MessageBox(std::string_view text) = 0;
};

/// An in-memory property store with a line-oriented text form.
///
/// Each line is `name<TAB>type<TAB>value`; names and String values are
/// escaped (a backslash, tab, newline and carriage return with a backslash, other
/// control characters as a backslash, `u` and four hex digits) and written as UTF-8; Doubles are written
/// in their shortest exact form (a NaN as "nan:" and its 16 hex digits), so
/// every Double reads back bit for bit.
/// Empty lines and lines starting with '#' are ignored.
class ORVALISX_API PropertyBag {
 public:
  /// The value stored under name, or default_value when there is none.
  Variant read(std::string_view name, const Variant& default_value) const;
  /// Stores value under name. A value equal to default_value is stored too,
  /// so that a saved document lists every property its controls wrote. An
  /// empty name raises error 5 (a saved bag could not be loaded back).
  void write(std::string_view name, const Variant& value, const Variant& default_value);
  /// True when a value is stored under name.
  bool contains(std::string_view name) const;
  /// Removes every property.
  void clear();
  /// The number of properties stored.
  std::size_t size() const { return entries_.size(); }

  /// Writes every property, in the order they were first written. A stream
  /// that fails (or had failed) raises error 75; memory exhausted while the
  /// text is made is std::bad_alloc, with nothing written.
  void save(std::ostream& out) const;
  /// Replaces the contents with what the stream holds. A malformed line raises
  /// error 321 naming the line, and leaves the bag as it was.
  void load(std::istream& in);

 private:
  std::vector<std::pair<std::string, Variant>> entries_;
};

/// A container for hosts that have none: a property bag, a settable mode,
/// a message sink and a record of property-change notices.
class ORVALISX_API StandaloneContainer : public Container {
 public:
  StandaloneContainer();
  ~StandaloneContainer() override;

  /// The container every control of this thread uses when given none. It
  /// lives as long as the thread and every control made in it, whichever
  /// ends last, so a control may be used and destroyed after its thread ended.
  /// Raises 7 when there is no memory for it at the thread's first use.
  static StandaloneContainer& for_thread();

  Variant ReadProperty(std::string_view name, const Variant& default_value) override;
  void WriteProperty(std::string_view name, const Variant& value,
                     const Variant& default_value) override;
  void PropertyChanged(std::string_view name) override;
  bool UserMode() const override { return run_mode_; }
  void MessageBox(std::string_view text) override;

  /// Run mode (true) is the default.
  void set_user_mode(bool run_mode) { run_mode_ = run_mode; }
  /// The bag that ReadProperty and WriteProperty use; save and load it to keep a document.
  PropertyBag& properties() { return bag_; }
  /// The bag that ReadProperty and WriteProperty use.
  const PropertyBag& properties() const { return bag_; }
  /// Where message-box texts go; the default writes them to stderr.
  void set_message_sink(std::function<void(std::string_view)> sink);
  /// The names reported by PropertyChanged since the last clear, each once,
  /// in the order of their first report (so a host function that sets yy
  /// at every evaluation does not make the record grow).
  const std::vector<std::string>& changed_properties() const { return changed_; }
  /// Forgets the names recorded by PropertyChanged.
  void clear_changed_properties() { changed_.clear(); }

 private:
  PropertyBag bag_;
  bool run_mode_ = true;
  std::function<void(std::string_view)> sink_;
  std::vector<std::string> changed_;
};

}  // namespace orvalisx

#endif  // ORVALISX_CONTAINER_HPP_
