/* The C frame: containers of callbacks, the built-in property bag, errors and ox_raise. */
#include <orvalisx.h>
#include <stdio.h>
#include <string.h>

#include "check.h"

/* A host's own container: a one-entry store and a log of what it was told. */
typedef struct host_store {
  double sort_order;
  int32_t sort_order_type; /* 0: a Long */
  int has_sort_order;
  char changed[64];
  char written[64];
  int32_t raise_on_read;
} host_store;

static void host_read(void* ctx, const char* name, const ox_variant* default_value, ox_variant* value) {
  host_store* store = ctx;
  CHECK(default_value->type == OX_VARIANT_INTEGER && default_value->number == 0.0);
  if (store->raise_on_read != 0) {
    ox_raise(store->raise_on_read);
    return;
  }
  if (strcmp(name, "SortOrder") == 0 && store->has_sort_order) {
    value->type = store->sort_order_type != 0 ? store->sort_order_type : OX_VARIANT_LONG;
    value->number = store->sort_order;
  }
}

static void host_write(void* ctx, const char* name, const ox_variant* value, const ox_variant* default_value) {
  host_store* store = ctx;
  CHECK(value->type == OX_VARIANT_LONG && default_value->type == OX_VARIANT_INTEGER);
  snprintf(store->written, sizeof store->written, "%s=%g", name, value->number);
}

static void host_changed(void* ctx, const char* name) {
  host_store* store = ctx;
  strncat(store->changed, name, sizeof store->changed - strlen(store->changed) - 1);
}

/* A container of callbacks over store (the callbacks are copied). */
static ox_container* host_container(host_store* store) {
  ox_container_callbacks callbacks = {store, host_read, host_write, host_changed, NULL, NULL};
  ox_container* container = NULL;
  CHECK_ERR(0, ox_container_create(&callbacks, &container));
  return container;
}

static void callback_container(void) {
  host_store store = {0};
  ox_container* container = host_container(&store);
  ox_sortx* sorter = NULL;
  CHECK_ERR(0, ox_sortx_create(container, &sorter));

  CHECK_ERR(0, ox_sortx_set_SortOrder(sorter, 1));
  CHECK(strcmp(store.changed, "SortOrder") == 0);
  CHECK_ERR(0, ox_sortx_save(sorter));
  CHECK(strcmp(store.written, "SortOrder=1") == 0);

  /* Load: a missing key gives 0, a stored one its value, a Double is rounded. */
  CHECK_ERR(0, ox_sortx_load(sorter));
  int32_t order = -1;
  CHECK_ERR(0, ox_sortx_get_SortOrder(sorter, &order));
  CHECK(order == 0);
  store.has_sort_order = 1;
  store.sort_order = 1.0;
  CHECK_ERR(0, ox_sortx_load(sorter));
  CHECK_ERR(0, ox_sortx_get_SortOrder(sorter, &order));
  CHECK(order == 1);
  /* A stored value that does not fit a Long is the overflow error. */
  store.sort_order = 1e10;
  CHECK_ERR(OX_ERR_OVERFLOW, ox_sortx_load(sorter));
  CHECK(strcmp(ox_last_error_description(), "Overflow") == 0);

  /* A callback that raises makes the event fail with that number. */
  store.raise_on_read = 1234;
  CHECK_ERR(1234, ox_sortx_load(sorter));
  CHECK(strlen(ox_last_error_description()) > 0);
  CHECK_ERR(0, ox_sortx_get_SortOrder(sorter, &order));
  CHECK(order == 1);
  CHECK(strcmp(ox_last_error_description(), "") == 0);

  /* A container of callbacks has no built-in bag. */
  size_t length = 0;
  CHECK_ERR(OX_ERR_INVALID_CALL, ox_container_save_buffer(container, NULL, 0, &length));
  ox_sortx_destroy(sorter);
  ox_container_destroy(container);
}

/* Saves a SortX with SortOrder 1 into a new standalone container. */
static ox_container* saved_document(void) {
  ox_container* document = NULL;
  CHECK_ERR(0, ox_container_create_standalone(&document));
  ox_sortx* sorter = NULL;
  CHECK_ERR(0, ox_sortx_create(document, &sorter));
  CHECK_ERR(0, ox_sortx_set_SortOrder(sorter, 1));
  CHECK_ERR(0, ox_sortx_save(sorter));
  ox_sortx_destroy(sorter);
  return document;
}

static int32_t reloaded_sort_order(ox_container* document) {
  ox_sortx* sorter = NULL;
  int32_t order = -1;
  CHECK_ERR(0, ox_sortx_create(document, &sorter));
  CHECK_ERR(0, ox_sortx_get_SortOrder(sorter, &order));
  CHECK(order == 0); /* a new instance ignores the store */
  CHECK_ERR(0, ox_sortx_load(sorter));
  CHECK_ERR(0, ox_sortx_get_SortOrder(sorter, &order));
  ox_sortx_destroy(sorter);
  return order;
}

static void property_bag_in_memory(void) {
  ox_container* document = saved_document();
  size_t length = 0;
  CHECK_ERR(0, ox_container_save_buffer(document, NULL, 0, &length));
  CHECK(length > 0);
  char small[4] = "xyz";
  CHECK_ERR(OX_ERR_SUBSCRIPT, ox_container_save_buffer(document, small, sizeof small, &length));
  CHECK(strcmp(small, "xyz") == 0);
  char text[256];
  CHECK(length < sizeof text);
  /* Room for the text but not its NUL is too small too: nothing is written. */
  memset(text, 'z', sizeof text);
  CHECK_ERR(OX_ERR_SUBSCRIPT, ox_container_save_buffer(document, text, length, &length));
  CHECK(text[0] == 'z' && text[length - 1] == 'z' && text[length] == 'z');
  CHECK_ERR(0, ox_container_save_buffer(document, text, length + 1, &length));
  CHECK(strlen(text) == length && strstr(text, "SortOrder") != NULL);

  ox_container* reopened = NULL;
  CHECK_ERR(0, ox_container_create_standalone(&reopened));
  CHECK_ERR(0, ox_container_load_buffer(reopened, text, length));
  CHECK(reloaded_sort_order(reopened) == 1);

  /* A malformed text is error 321 and leaves the bag as it was. */
  CHECK_ERR(OX_ERR_INVALID_FILE_FORMAT, ox_container_load_buffer(reopened, "no tabs here\n", 13));
  CHECK(strstr(ox_last_error_description(), "line 1") != NULL);
  CHECK(reloaded_sort_order(reopened) == 1);

  ox_variant value;
  ox_variant zero = {OX_VARIANT_INTEGER, 0.0, NULL};
  ox_variant greeting = {OX_VARIANT_STRING, 0.0, "gr\xC3\xBC\xC3\x9F"};
  CHECK_ERR(0, ox_container_write_property(reopened, "greeting", &greeting, &zero));
  CHECK_ERR(0, ox_container_read_property(reopened, "greeting", &zero, &value));
  CHECK(value.type == OX_VARIANT_STRING && strcmp(value.text, greeting.text) == 0);
  CHECK_ERR(0, ox_container_clear_properties(reopened));
  CHECK_ERR(0, ox_container_read_property(reopened, "SortOrder", &zero, &value));
  CHECK(value.type == OX_VARIANT_INTEGER && value.number == 0.0);
  ox_container_destroy(reopened);
  ox_container_destroy(document);
}

static void property_bag_in_a_file(void) {
  const char* path = "capi_frame_ctest.properties";
  ox_container* document = saved_document();
  CHECK_ERR(0, ox_container_save_file(document, path));
  ox_container* reopened = NULL;
  CHECK_ERR(0, ox_container_create_standalone(&reopened));
  CHECK_ERR(0, ox_container_load_file(reopened, path));
  CHECK(reloaded_sort_order(reopened) == 1);
  remove(path);
  CHECK_ERR(OX_ERR_FILE_NOT_FOUND, ox_container_load_file(reopened, path));
  CHECK(strstr(ox_last_error_description(), path) != NULL);
  CHECK_ERR(OX_ERR_PATH_FILE_ACCESS, ox_container_save_file(document, "no-such-directory/x.properties"));
  /* A full disk is a failed write, not a success. */
  FILE* full = fopen("/dev/full", "w");
  if (full != NULL) {
    fclose(full);
    CHECK_ERR(OX_ERR_PATH_FILE_ACCESS, ox_container_save_file(document, "/dev/full"));
  }
  ox_container_destroy(reopened);
  ox_container_destroy(document);
}

/* Controls created with NULL use the thread's own container. */
static void thread_container(void) {
  ox_container* own = ox_thread_container();
  CHECK(own == ox_thread_container());
  ox_sortx* sorter = NULL;
  CHECK_ERR(0, ox_sortx_create(NULL, &sorter));
  CHECK_ERR(0, ox_sortx_set_SortOrder(sorter, 1));
  CHECK_ERR(0, ox_sortx_save(sorter));
  ox_variant zero = {OX_VARIANT_INTEGER, 0.0, NULL};
  ox_variant value;
  CHECK_ERR(0, ox_container_read_property(own, "SortOrder", &zero, &value));
  CHECK(value.type == OX_VARIANT_LONG && value.number == 1.0);
  ox_container_destroy(own); /* does nothing */
  CHECK_ERR(0, ox_container_read_property(ox_thread_container(), "SortOrder", &zero, &value));
  CHECK(value.number == 1.0);
  ox_sortx_destroy(sorter);
}

/* Integer and Long values from the host are range-checked, never wrapped:
 * an Integer of 40000 is the overflow error, not -25536. */
static void narrowed_values(void) {
  struct row {
    int32_t type;
    double number;
    int32_t error;
  } rows[] = {
      {OX_VARIANT_INTEGER, 32767, 0},        {OX_VARIANT_INTEGER, -32768, 0},
      {OX_VARIANT_INTEGER, 40000, OX_ERR_OVERFLOW}, {OX_VARIANT_INTEGER, -40000, OX_ERR_OVERFLOW},
      {OX_VARIANT_LONG, 2147483647.0, 0},    {OX_VARIANT_LONG, 2147483648.0, OX_ERR_OVERFLOW},
  };
  ox_container* document = NULL;
  CHECK_ERR(0, ox_container_create_standalone(&document));
  ox_variant zero = {OX_VARIANT_INTEGER, 0.0, NULL};
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    ox_variant value = {rows[i].type, rows[i].number, NULL}, read = {OX_VARIANT_EMPTY, -1.0, NULL};
    CHECK_ERR(0, ox_container_clear_properties(document));
    CHECK_ERR(rows[i].error, ox_container_write_property(document, "n", &value, &zero));
    CHECK_ERR(0, ox_container_read_property(document, "n", &zero, &read));
    if (rows[i].error == 0)
      CHECK(read.type == rows[i].type && read.number == rows[i].number);
    else
      CHECK(read.type == OX_VARIANT_INTEGER && read.number == 0.0); /* nothing stored */
  }
  /* An empty name, which no load would take back, is refused at the write. */
  ox_variant one = {OX_VARIANT_LONG, 1.0, NULL};
  CHECK_ERR(0, ox_container_clear_properties(document));
  CHECK_ERR(OX_ERR_INVALID_CALL, ox_container_write_property(document, "", &one, &zero));
  CHECK(strstr(ox_last_error_description(), "a property name is empty") != NULL);
  size_t length = 99;
  CHECK_ERR(0, ox_container_save_buffer(document, NULL, 0, &length));
  CHECK(length == 0);
  ox_container_destroy(document);

  /* The same value handed back by a host's read callback fails the load. */
  host_store store = {0};
  store.has_sort_order = 1;
  store.sort_order = 40000;
  store.sort_order_type = OX_VARIANT_INTEGER;
  ox_container* container = host_container(&store);
  ox_sortx* sorter = NULL;
  CHECK_ERR(0, ox_sortx_create(container, &sorter));
  CHECK_ERR(OX_ERR_OVERFLOW, ox_sortx_load(sorter));
  ox_sortx_destroy(sorter);
  ox_container_destroy(container);
}

/* A host function that raises and then sets yy: the setter's change notice
 * calls the host's container (a nested host call), and the raise pending
 * from the outer host function must survive it. */
typedef struct raising_function {
  ox_rootx* root;
  int32_t set_yy_error;
} raising_function;

static void raise_then_set_yy(void* ctx) {
  raising_function* f = ctx;
  ox_raise(1001);
  f->set_yy_error = ox_rootx_set_yy(f->root, 1.0);
}

static void raise_survives_nested_callback(void) {
  host_store store = {0};
  ox_container* container = host_container(&store);
  ox_rootx* root = NULL;
  CHECK_ERR(0, ox_rootx_create(container, &root));
  raising_function f = {root, -1};
  double x = -7.0, y = -7.0;
  int32_t status = 99;
  CHECK_ERR(1001, ox_rootx_rootfind(root, 0.0, 2.0, 1e-12, &x, &y, raise_then_set_yy, &f, &status));
  CHECK(f.set_yy_error == 0);      /* the raise belongs to the outer call, not the setter */
  CHECK(strcmp(store.changed, "yy") == 0);  /* the nested callback did run */
  CHECK(status == 99 && x == -7.0 && y == -7.0);
  ox_rootx_destroy(root);
  ox_container_destroy(container);
}

static void failed_create(void) {
  CHECK_ERR(OX_ERR_INVALID_CALL, ox_sortx_create(NULL, NULL));
  CHECK(strstr(ox_last_error_description(), "Invalid procedure call") != NULL);
  CHECK_ERR(OX_ERR_INVALID_CALL, ox_container_create(NULL, NULL));
  ox_container* container = NULL;
  ox_variant bad = {99, 0.0, NULL};
  CHECK_ERR(0, ox_container_create_standalone(&container));
  CHECK_ERR(OX_ERR_INVALID_CALL, ox_container_write_property(container, "x", &bad, &bad));
  ox_container_destroy(container);
}

/* A thread's own limit: each call reports the one it replaces, so that limits nest. */
static void thread_limits(void) {
  int32_t outer = 0, inner = 0, in_force = 0;
  CHECK_ERR(0, ox_set_max_threads(3));
  CHECK_ERR(0, ox_set_thread_max_threads(4, &outer));
  CHECK(outer == OX_PROCESS_MAX_THREADS);
  CHECK_ERR(0, ox_set_thread_max_threads(2, &inner));
  CHECK(inner == 4);
  CHECK_ERR(0, ox_thread_max_threads(&in_force));
  CHECK(in_force == 2);
  CHECK_ERR(OX_ERR_INVALID_CALL, ox_set_thread_max_threads(-2, &inner));
  CHECK(strcmp(ox_last_error_description(), "") != 0);
  CHECK(inner == 4); /* not written by the refused call */
  CHECK_ERR(0, ox_thread_max_threads(&in_force));
  CHECK(in_force == 2);
  CHECK_ERR(0, ox_set_thread_max_threads(inner, NULL));
  CHECK_ERR(0, ox_thread_max_threads(&in_force));
  CHECK(in_force == 4);
  CHECK_ERR(0, ox_set_thread_max_threads(outer, NULL));
  CHECK_ERR(0, ox_thread_max_threads(&in_force));
  CHECK(in_force == 3); /* the process setting again */
  CHECK_ERR(0, ox_max_threads(&in_force));
  CHECK(in_force == 3);
  CHECK_ERR(0, ox_set_max_threads(1));
}

/* Every listed number has its description, an unlisted one the catch-all; a failure's description begins
 * with its number's. */
static void error_descriptions(void) {
  static const struct {
    int32_t number;
    const char* text;
  } listed[] = {
      {OX_ERR_INVALID_CALL, "Invalid procedure call or argument"},
      {OX_ERR_OVERFLOW, "Overflow"},
      {OX_ERR_OUT_OF_MEMORY, "Out of memory"},
      {OX_ERR_SUBSCRIPT, "Subscript out of range"},
      {OX_ERR_DIVISION_BY_ZERO, "Division by zero"},
      {OX_ERR_TYPE_MISMATCH, "Type mismatch"},
      {OX_ERR_INTERNAL_ERROR, "Internal error"},
      {OX_ERR_FILE_NOT_FOUND, "File not found"},
      {OX_ERR_PATH_FILE_ACCESS, "Path/File access error"},
      {OX_ERR_INVALID_FILE_FORMAT, "Invalid file format"},
      {OX_ERR_SET_REFUSED_DESIGN_MODE, "Property cannot be set in design mode"},
      {OX_ERR_GET_REFUSED_RUN_MODE, "Property cannot be read in run mode"},
      {OX_ERR_ENTRY_POINT_NOT_FOUND, "Entry point not found"},
  };
  for (size_t i = 0; i < sizeof listed / sizeof listed[0]; ++i) {
    CHECK(strcmp(ox_error_description(listed[i].number), listed[i].text) == 0);
  }
  const int32_t unlisted[] = {0, -1, 1, 8, 1234, 2147483647};
  for (size_t i = 0; i < sizeof unlisted / sizeof unlisted[0]; ++i) {
    CHECK(strcmp(ox_error_description(unlisted[i]), "Application-defined or object-defined error") == 0);
  }

  ox_container* container = NULL;
  CHECK_ERR(0, ox_container_create_standalone(&container));
  CHECK_ERR(OX_ERR_INVALID_FILE_FORMAT, ox_container_load_buffer(container, "no tabs here\n", 13));
  const char* description = ox_error_description(OX_ERR_INVALID_FILE_FORMAT);
  CHECK(strncmp(ox_last_error_description(), description, strlen(description)) == 0);
  CHECK(strlen(ox_last_error_description()) > strlen(description)); /* the line named after it */
  ox_container_destroy(container);
}

int main(void) {
  error_descriptions();
  callback_container();
  property_bag_in_memory();
  property_bag_in_a_file();
  thread_container();
  failed_create();
  narrowed_values();
  raise_survives_nested_callback();
  thread_limits();
  return CHECK_DONE();
}
