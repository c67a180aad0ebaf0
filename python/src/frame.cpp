// The frame for Python: errors, Variants, the property bag, the standalone container, controls.
#include <pybind11/stl.h>

#include <functional>
#include <memory>
#include <mutex>
#include <sstream>

#include "arrays.hpp"
#include "bindings.hpp"
#include "frame/read_file.hpp"
#include "frame/replace_file.hpp"
#include "frame/saved_text.hpp"
#include "orvalisx/threads.hpp"

namespace orvalisx::python {

namespace {

/// orvalisx.Error, the Python class of every run-time error (defined in orvalisx/_errors.py).
py::handle error_class() {
  static py::handle cls = py::object(py::module_::import("orvalisx._errors").attr("Error")).release();
  return cls;
}

/// The standalone container Python hosts use. Its services are serialised,
/// since controls that release the GIL may reach it from several threads. The
/// message sink runs outside the lock: a Python sink takes the GIL, and a
/// thread holding the GIL may be waiting for the lock.
class SharedContainer : public StandaloneContainer {
 public:
  using Sink = std::function<void(std::string_view)>;

  Variant ReadProperty(std::string_view name, const Variant& default_value) override {
    std::lock_guard lock(mutex_);
    return StandaloneContainer::ReadProperty(name, default_value);
  }
  void WriteProperty(std::string_view name, const Variant& value, const Variant& default_value) override {
    std::lock_guard lock(mutex_);
    StandaloneContainer::WriteProperty(name, value, default_value);
  }
  void PropertyChanged(std::string_view name) override {
    std::lock_guard lock(mutex_);
    StandaloneContainer::PropertyChanged(name);
  }
  void MessageBox(std::string_view text) override {
    std::shared_ptr<const Sink> sink;
    {
      std::lock_guard lock(mutex_);
      sink = sink_;
    }
    if (sink)
      (*sink)(text);
    else
      StandaloneContainer::MessageBox(text);  // the default: stderr
  }
  void set_sink(Sink sink) {
    auto held = std::make_shared<const Sink>(std::move(sink));
    std::lock_guard lock(mutex_);
    sink_ = std::move(held);
  }

 private:
  std::mutex mutex_;
  std::shared_ptr<const Sink> sink_;
};

/// A Python value as a Variant: bool as Boolean, int as Integer or Long (the
/// narrowest that holds it), float as Double, str as String.
Variant to_variant(py::handle value) {
  if (value.is_none()) return {};
  if (PyBool_Check(value.ptr())) return Variant::from_boolean(value.ptr() == Py_True ? True : False);
  if (PyLong_Check(value.ptr())) {
    const long long number = value.cast<long long>();
    if (number >= INT16_MIN && number <= INT16_MAX)
      return Variant::from_integer(static_cast<Integer>(number));
    if (number >= INT32_MIN && number <= INT32_MAX) return Variant::from_long(static_cast<Long>(number));
    throw py::value_error("an int property value must fit in 32 bits");
  }
  if (PyFloat_Check(value.ptr())) return Variant::from_double(value.cast<double>());
  if (PyUnicode_Check(value.ptr())) return Variant::from_string(value.cast<std::u16string>());
  throw py::type_error("a property value must be None, bool, int, float or str");
}

/// A path argument called file (str, bytes or os.PathLike) as text; a TypeError naming it for anything else.
std::string path_text(py::handle file) {
  try {
    return py::module_::import("os").attr("fsdecode")(file).cast<std::string>();
  } catch (py::error_already_set& failure) {
    if (!failure.matches(PyExc_TypeError)) throw;
    throw py::type_error("file must be a path (str, bytes or os.PathLike) or a text file object, not " +
                         std::string(py::str(file.get_type().attr("__name__"))));
  }
}

/// Runs a file operation of the frame; its failure raises OSError with the
/// path and the system's reason (FileNotFoundError when there is no file).
template <class Operation>
auto file_operation(Operation&& operation) {
  try {
    return operation();
  } catch (const RuntimeError& error) {
    PyErr_SetString(error.number() == err::file_not_found ? PyExc_FileNotFoundError : PyExc_OSError,
                    error.what());
    throw py::error_already_set();
  }
}

void translate_errors() {
  py::register_exception_translator([](std::exception_ptr failure) {
    try {
      if (failure) std::rethrow_exception(failure);
    } catch (const RuntimeError& error) {
      py::object instance = error_class()(error.number(), error.what());
      PyErr_SetObject(error_class().ptr(), instance.ptr());
    }
  });
}

}  // namespace

py::object thread_container() {
  static py::handle local = py::module_::import("threading").attr("local")().release();
  py::object container = py::getattr(local, "container", py::none());
  if (container.is_none()) {
    container = py::cast(std::unique_ptr<StandaloneContainer>(new SharedContainer));
    local.attr("container") = container;
  }
  return container;
}

py::object quiet_container() { return py::cast(std::unique_ptr<StandaloneContainer>(new QuietContainer)); }

void rethrow_host_failure(py::error_already_set& failure) {
  if (!failure.matches(error_class())) throw;
  const auto number = failure.value().attr("number").cast<Long>();
  // The description of an orvalisx.Error begins with the standard one; only what follows is a detail.
  const std::string description = py::str(failure.value().attr("description"));
  const std::string standard(error_description(number));
  if (description == standard) raise_error(number);
  if (description.starts_with(standard + ": ")) raise_error(number, description.substr(standard.size() + 2));
  raise_error(number, description);
}

UserFunc host_function(py::object callable) {
  if (callable.is_none() || (PyLong_Check(callable.ptr()) && callable.cast<long long>() == 0)) return {};
  if (!PyCallable_Check(callable.ptr())) throw py::type_error("userfunc must be callable, None or 0");
  // A ModelHost is called directly, without a round trip through Python.
  const ModelHost* model = py::isinstance<ModelHost>(callable) ? callable.cast<const ModelHost*>() : nullptr;
  return [callable = std::move(callable), model] {
    call_host([&] {
      if (model != nullptr)
        (*model)();
      else
        callable();
    });
  };
}

py::object to_python(const Variant& value) {
  switch (value.type()) {
    case VariantType::Empty:
      return py::none();
    case VariantType::Integer:
    case VariantType::Long:
    case VariantType::Boolean:
      return py::int_(value.to_long());
    case VariantType::Double:
      return py::float_(value.to_double());
    case VariantType::String:
      return py::cast(value.to_string());
  }
  return py::none();
}

void bind_frame(py::module_& m) {
  translate_errors();

  m.def(
      "error_description",
      [](Whole<Long, "number"> number) { return std::string(error_description(number)); }, py::arg("number"),
      "The standard description of a run-time error number (\"Overflow\" for 6).");
  m.def(
      "set_max_threads", [](Whole<Long, "n"> n) { set_max_threads(n); }, py::arg("n"),
      "The most threads one call may use from now on, for the whole process: 1 (the default) runs "
      "every call on the calling thread alone; n > 1 lets sorts and transforms of large inputs run on "
      "one shared worker pool; 0 means the cores the process may use. Sorts give the same bits as on "
      "one thread, transforms the same to rounding. A negative n raises orvalisx.Error 5.");
  m.def("max_threads", &max_threads,
        ("The process thread setting (1 to " + std::to_string(faces::kMaxThreads) +
         "); a thread's own limit does not change it.")
            .c_str());
  m.def(
      "set_thread_max_threads", [](Whole<Long, "n"> n) { return set_thread_max_threads(n); }, py::arg("n"),
      "The most threads the calling thread's calls may use from now on, for that thread alone: n >= 1 "
      "at most n, 0 the cores the process may use, -1 back to the process setting. Returns the limit "
      "it replaces (-1 when the thread had none), so that passing it back restores it. n < -1 raises "
      "orvalisx.Error 5.");
  m.def("thread_max_threads", &thread_max_threads,
        "The most threads the calling thread's calls may use now: its own limit, or the process setting.");
  m.def("_quiet_container", &quiet_container,
        "A StandaloneContainer that records no change notices, for the functional layer's own controls.");
  m.def("release_working_memory", &release_working_memory,
        "Frees the working memory the sorts on the worker pool keep for the next ones (their largest "
        "blocks, at most five); the next large sort makes its own afresh.");
  m.def("tables_row_major", &tables_row_major,
        "Whether the calling thread's layout switch (is_c_code) is exactly True, so that 2-D arrays are "
        "row-major.");

  py::class_<PropertyBag>(m, "PropertyBag",
                          "An in-memory property store with a line-oriented text form "
                          "(name<TAB>type<TAB>value).")
      .def(py::init<>())
      .def(
          "read",
          [](const PropertyBag& bag, std::string_view name, py::handle default_value) {
            return to_python(bag.read(name, to_variant(default_value)));
          },
          py::arg("name"), py::arg("default_value") = 0,
          "The stored value of name, or default_value when there is none.")
      .def(
          "write",
          [](PropertyBag& bag, std::string_view name, py::handle value, py::handle default_value) {
            bag.write(name, to_variant(value), to_variant(default_value));
          },
          py::arg("name"), py::arg("value"), py::arg("default_value") = 0,
          "Stores value (bool: Boolean, int: Integer or Long, float: Double, str: String).")
      .def("contains", &PropertyBag::contains, py::arg("name"), "Whether name is stored.")
      .def("clear", &PropertyBag::clear, "Removes every property.")
      .def("__len__", &PropertyBag::size)
      .def("save_text", &orvalisx::detail::saved_text,
           "The text form of every property, in the order first written.")
      .def(
          "save",
          [](const PropertyBag& bag, py::object file) {
            py::str text(orvalisx::detail::saved_text(bag));
            if (py::hasattr(file, "write"))
              file.attr("write")(text);
            else
              file_operation(
                  [&] { orvalisx::detail::replace_file(path_text(file), text.cast<std::string>()); });
          },
          py::arg("file"), "Writes the text form to a path or a text file object.")
      .def(
          "load_text",
          [](PropertyBag& bag, const std::string& text) {
            std::istringstream in(text);
            bag.load(in);
          },
          py::arg("text"),
          "Replaces the contents with those of a text form; a malformed line raises error 321 and leaves "
          "the bag as it was.")
      .def(
          "load",
          [](PropertyBag& bag, py::object file) {
            // A path is read as the C and C++ loaders read it: its bytes, untranslated.
            std::istringstream in(
                py::hasattr(file, "read") ? file.attr("read")().cast<std::string>() : file_operation([&] {
                  return orvalisx::detail::read_regular_file(path_text(file));
                }));
            bag.load(in);
          },
          py::arg("file"),
          "Replaces the contents with those of a path (its bytes as they are, as the C and C++ loaders "
          "read them: a lone carriage return is malformed) or a text file object, as load_text. A path "
          "that is no regular file (a directory, a pipe, a device) raises OSError.");

  py::class_<StandaloneContainer>(m, "StandaloneContainer",
                                  "A container for Python hosts: a property bag, a run/design mode, a "
                                  "message sink and a record of property-change notices.")
      .def(py::init([] { return std::unique_ptr<StandaloneContainer>(new SharedContainer); }))
      .def_static("for_thread", &thread_container,
                  "The container every control of the calling thread uses when given none.")
      .def_property("user_mode", &StandaloneContainer::UserMode, &StandaloneContainer::set_user_mode,
                    "True in run mode (the default), False in design mode.")
      .def_property_readonly(
          "properties", [](StandaloneContainer& c) -> PropertyBag& { return c.properties(); },
          py::return_value_policy::reference_internal, "The container's PropertyBag.")
      .def(
          "set_message_sink",
          [](StandaloneContainer& c, py::object sink) {
            if (!PyCallable_Check(sink.ptr())) throw py::type_error("sink must be callable");
            // The sink may be called, and dropped, by a member running without the GIL.
            auto held = std::shared_ptr<py::object>(new py::object(std::move(sink)), [](py::object* o) {
              py::gil_scoped_acquire gil;
              delete o;
            });
            static_cast<SharedContainer&>(c).set_sink([held](std::string_view text) {
              py::gil_scoped_acquire gil;
              (*held)(py::str(text.data(), text.size()));
            });
          },
          py::arg("sink"), "Calls sink(text) for every message box (the default writes to stderr).")
      .def_property_readonly("changed_properties", &StandaloneContainer::changed_properties,
                             "The names reported as changed since the last clear, each once.")
      .def("clear_changed_properties", &StandaloneContainer::clear_changed_properties);

  m.def(
      "create_control",
      [m](std::string_view prog_id, py::object container) -> py::object {
        const ClassInfo* info = find_class(prog_id);
        if (info == nullptr) create_control(prog_id);  // raises the library's "cannot create" error
        py::object control = m.attr(std::string(info->name).c_str())(std::move(container));
        control.attr("InitNew")();
        return control;
      },
      py::arg("prog_id"), py::arg("container") = py::none(),
      "Makes a control from its ProgID (\"OrvalisX.SortX\") and runs its new-instance event; an unknown "
      "ProgID raises error 429.");

  py::class_<Control>(m, "Control", "The base of the seven controls: life-cycle events and identity.")
      .def("InitNew", &Control::InitNew, "New-instance event: sets the control's defaults.")
      .def("ReadProperties", &Control::ReadProperties,
           "Load event: reads the control's keys from its container's property bag.")
      .def("WriteProperties", &Control::WriteProperties,
           "Save event: writes the control's keys into its container's property bag.")
      .def_property_readonly(
          "prog_id", [](const Control& c) { return std::string(c.prog_id()); }, "\"OrvalisX.<Class>\".")
      .def_property_readonly(
          "class_id", [](const Control& c) { return std::string(c.class_id()); }, "The class's fixed UUID.")
      .def_property_readonly(
          "interface_id", [](const Control& c) { return std::string(c.interface_id()); },
          "The fixed UUID of the default interface.");
}

}  // namespace orvalisx::python
