/* Misused handles: another type, destroyed, a container destroyed before its controls, handles
 * of a thread that has ended. */
#include <orvalisx.h>
#include <pthread.h>
#include <string.h>

#include "check.h"

/* Whether the last failure's description contains text. */
static int described_as(const char* text) { return strstr(ox_last_error_description(), text) != NULL; }

/* A handle of one type given where another is expected is error 5, with
 * nothing done to either. */
static void handles_of_another_type(void) {
  ox_fftx* fft = NULL;
  ox_sortx* sorter = NULL;
  ox_container* document = NULL;
  CHECK_ERR(0, ox_fftx_create(NULL, &fft));
  CHECK_ERR(0, ox_sortx_create(NULL, &sorter));
  CHECK_ERR(0, ox_container_create_standalone(&document));
  double data[4] = {3, 1, 2, 0};
  int16_t sorted = 7;
  int32_t order = 7;

  CHECK_ERR(OX_ERR_INVALID_CALL, ox_sortx_VectorSort_Double((ox_sortx*)fft, data, 3, &sorted));
  CHECK(described_as("not an ox_sortx"));
  CHECK(sorted == 7 && data[0] == 3 && data[1] == 1);
  CHECK_ERR(OX_ERR_INVALID_CALL, ox_fftx_FFT((ox_fftx*)sorter, data, 2, &order));
  CHECK_ERR(OX_ERR_INVALID_CALL, ox_sortx_set_SortOrder((ox_sortx*)document, 1));
  CHECK_ERR(OX_ERR_INVALID_CALL, ox_sortx_get_SortOrder((ox_sortx*)ox_thread_container(), &order));
  CHECK(order == 7);
  CHECK_ERR(OX_ERR_INVALID_CALL, ox_container_clear_properties((ox_container*)sorter));
  CHECK(described_as("not an ox_container"));
  ox_sortx* made = NULL;
  CHECK_ERR(OX_ERR_INVALID_CALL, ox_sortx_create((ox_container*)fft, &made));
  CHECK(made == NULL);

  /* Destroying through the wrong type destroys nothing. */
  ox_sortx_destroy((ox_sortx*)fft);
  ox_container_destroy((ox_container*)fft);
  CHECK(described_as("not an ox_container"));
  CHECK_ERR(0, ox_fftx_FFT(fft, data, 2, &order));
  CHECK(order == 0);
  CHECK_ERR(0, ox_sortx_VectorSort_Double(sorter, data, 4, &sorted));
  CHECK(sorted == 1 && data[0] <= data[1] && data[1] <= data[2] && data[2] <= data[3]);

  ox_container_destroy(document);
  ox_sortx_destroy(sorter);
  ox_fftx_destroy(fft);
}

/* A destroyed handle is error 5 until a later create reuses its memory, the
 * oldest destroyed first; destroying it twice does nothing. */
static void destroyed_handles(void) {
  ox_rootx *first = NULL, *second = NULL, *third = NULL;
  CHECK_ERR(0, ox_rootx_create(NULL, &first));
  CHECK_ERR(0, ox_rootx_create(NULL, &second));
  ox_rootx_destroy(first);
  ox_rootx_destroy(second);
  double x = -1.0;
  CHECK_ERR(OX_ERR_INVALID_CALL, ox_rootx_get_xx(first, &x));
  CHECK(described_as("ox_rootx was destroyed"));
  CHECK_ERR(OX_ERR_INVALID_CALL, ox_rootx_set_yy(second, 1.0));
  CHECK(x == -1.0);
  ox_rootx_destroy(first); /* a second destroy: nothing happens */
  CHECK(described_as("destroyed"));
  ox_rootx_destroy(second);

  CHECK_ERR(0, ox_rootx_create(NULL, &third));
  CHECK(third == first);
  CHECK_ERR(0, ox_rootx_get_xx(third, &x));
  CHECK_ERR(OX_ERR_INVALID_CALL, ox_rootx_get_xx(second, &x)); /* not reused yet */
  ox_rootx_destroy(third);

  ox_container* document = NULL;
  CHECK_ERR(0, ox_container_create_standalone(&document));
  ox_container_destroy(document);
  size_t length = 0;
  CHECK_ERR(OX_ERR_INVALID_CALL, ox_container_save_buffer(document, NULL, 0, &length));
  ox_container_destroy(document);
  ox_sortx* orphan = NULL;
  CHECK_ERR(OX_ERR_INVALID_CALL, ox_sortx_create(document, &orphan));
  CHECK(orphan == NULL);

  /* The thread's own container cannot be destroyed. */
  ox_container_destroy(ox_thread_container());
  CHECK_ERR(0, ox_container_clear_properties(ox_thread_container()));
}

/* A host's container: it counts the change notices it is given. */
static void count_change(void* ctx, const char* name) {
  (void)name;
  ++*(int*)ctx;
}

/* A container destroyed before its controls stays alive for them: the bag
 * keeps what they saved, the callbacks keep being called. */
static void container_destroyed_before_its_controls(void) {
  ox_container* document = NULL;
  ox_sortx* sorter = NULL;
  CHECK_ERR(0, ox_container_create_standalone(&document));
  CHECK_ERR(0, ox_sortx_create(document, &sorter));
  CHECK_ERR(0, ox_sortx_set_SortOrder(sorter, 1));
  ox_container_destroy(document);
  size_t length = 0;
  CHECK_ERR(OX_ERR_INVALID_CALL, ox_container_save_buffer(document, NULL, 0, &length));
  CHECK_ERR(0, ox_sortx_save(sorter));
  CHECK_ERR(0, ox_sortx_set_SortOrder(sorter, 0));
  CHECK_ERR(0, ox_sortx_load(sorter));
  int32_t order = -1;
  CHECK_ERR(0, ox_sortx_get_SortOrder(sorter, &order));
  CHECK(order == 1); /* read back from the bag the host let go of */
  ox_sortx_destroy(sorter);

  int changes = 0;
  ox_container_callbacks callbacks = {&changes, NULL, NULL, count_change, NULL, NULL};
  ox_container* host = NULL;
  ox_rootx *root = NULL, *other = NULL;
  CHECK_ERR(0, ox_container_create(&callbacks, &host));
  CHECK_ERR(0, ox_rootx_create(host, &root));
  CHECK_ERR(0, ox_rootx_create(host, &other));
  ox_container_destroy(host);
  CHECK_ERR(0, ox_rootx_set_yy(root, 2.0));
  ox_rootx_destroy(root);
  CHECK_ERR(0, ox_rootx_set_yy(other, 3.0));
  CHECK(changes == 2);
  ox_rootx_destroy(other);
}

/* What a thread that has ended leaves behind: a control made in its own
 * container, and that container's handle. */
static ox_sortx* orphaned_sorter;
static ox_container* ended_thread_container;
static void* make_in_thread_container(void* unused) {
  (void)unused;
  CHECK_ERR(0, ox_sortx_create(NULL, &orphaned_sorter));
  CHECK_ERR(0, ox_sortx_set_SortOrder(orphaned_sorter, 1));
  CHECK_ERR(0, ox_sortx_save(orphaned_sorter));
  ended_thread_container = ox_thread_container();
  return NULL;
}
static void* use_own_thread_container(void* unused) {
  (void)unused;
  ox_sortx* sorter = NULL;
  CHECK_ERR(0, ox_sortx_create(NULL, &sorter));
  CHECK_ERR(0, ox_sortx_set_SortOrder(sorter, 7));
  CHECK_ERR(0, ox_sortx_save(sorter));
  ox_sortx_destroy(sorter);
  CHECK(ox_thread_container() != NULL);
  return NULL;
}

/* A control made in a thread's own container keeps that container after the
 * thread has ended; the container's handle then reads as ended (5). */
static void handles_of_a_thread_that_ended(void) {
  pthread_t thread;
  CHECK(pthread_create(&thread, NULL, make_in_thread_container, NULL) == 0);
  CHECK(pthread_join(thread, NULL) == 0);
  /* A later thread, which may take the ended one's memory, has its own. */
  CHECK(pthread_create(&thread, NULL, use_own_thread_container, NULL) == 0);
  CHECK(pthread_join(thread, NULL) == 0);

  CHECK(ended_thread_container != ox_thread_container());
  CHECK_ERR(OX_ERR_INVALID_CALL, ox_container_clear_properties(ended_thread_container));
  CHECK(described_as("thread that owned this ox_container has ended"));
  ox_sortx* made = NULL;
  CHECK_ERR(OX_ERR_INVALID_CALL, ox_sortx_create(ended_thread_container, &made));
  CHECK(made == NULL);
  ox_container_destroy(ended_thread_container);
  CHECK(described_as("ended"));

  int32_t order = -1;
  CHECK_ERR(0, ox_sortx_load(orphaned_sorter));
  CHECK_ERR(0, ox_sortx_get_SortOrder(orphaned_sorter, &order));
  CHECK(order == 1); /* what it saved in its thread, not the later thread's 7 */
  CHECK_ERR(0, ox_sortx_set_SortOrder(orphaned_sorter, 2));
  CHECK_ERR(0, ox_sortx_save(orphaned_sorter));
  CHECK_ERR(0, ox_sortx_set_SortOrder(orphaned_sorter, 0));
  CHECK_ERR(0, ox_sortx_load(orphaned_sorter));
  CHECK_ERR(0, ox_sortx_get_SortOrder(orphaned_sorter, &order));
  CHECK(order == 2);
  ox_sortx_destroy(orphaned_sorter); /* the container goes with it */
  CHECK_ERR(OX_ERR_INVALID_CALL, ox_container_clear_properties(ended_thread_container));
}

int main(void) {
  handles_of_another_type();
  destroyed_handles();
  container_destroyed_before_its_controls();
  handles_of_a_thread_that_ended();
  return CHECK_DONE();
}
