#pragma once

// The two records of the instance store: the rail's entries and which one is active.
//
// Plain values: every copy is a deep copy, and a Store owns its list and all texts in it. Nothing
// here locks; the program's one working Store is guarded by whoever holds it.

#include <string>
#include <vector>

namespace brindlemoor {

// One entry of the rail. The store puts no rule on the texts: a file may hold empty texts, ids
// of any form, the same id twice, or an address the address rules would refuse, and they are
// kept as they are.
struct Instance {
  std::string id;       // new ids are "i" and 8 lower-case hexadecimal digits
  std::string name;     // shown in the rail
  std::string address;  // the serialised text of the normalised URL

  friend bool operator==(const Instance&, const Instance&) = default;
};

// The whole persistent state. After load_store, `active` is empty when there are no instances
// and otherwise the id of one of them.
struct Store {
  std::vector<Instance> instances;  // in rail order; new ones are appended
  std::string active;               // id of the instance shown, or empty

  friend bool operator==(const Store&, const Store&) = default;
};

// Makes `active` name one of the instances: it stays when some instance has that id (byte for
// byte), else becomes the first instance's id, or the empty text when there are none.
void repair_active(Store& store);

// A new list with copies of every instance, in the same order. Only reads its source.
[[nodiscard]] std::vector<Instance> clone_instances(const std::vector<Instance>& instances);

}  // namespace brindlemoor
