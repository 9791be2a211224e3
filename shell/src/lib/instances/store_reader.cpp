/*
 * Turns the event stream of read_json_events into a Store or a list of instances. The event reader
 * calls Adapter::on_token for each token, and the adapter passes it to a reader that is a state
 * machine: StoreReader, which hands the value of "instances" (or the first element of its array
 * form) to an embedded InstancesReader. Each feed answers More, Complete or Refused. A refusal
 * writes its reason into the one string the adapter owns and every reader holds by reference, and
 * it stops the event reader. parse accepts only when the event reader reached its end and the
 * reader saw its value complete.
 */
#include "shell/src/lib/instances/store_reader.h"

#include <array>
#include <utility>

#include "shell/src/lib/instances/json_events.h"

namespace brindlemoor {
namespace {

using Kind = JsonEvent;
using Token = JsonToken;

// How a refusal names what it found, in the order of JsonEvent.
constexpr std::array<const char*, 9> kKindNames = {"null",
                                                   "a boolean",
                                                   "a number",
                                                   "a string",
                                                   "a member name",
                                                   "an object",
                                                   "the end of an object",
                                                   "an array",
                                                   "the end of an array"};

// Indexes the table by the event's underlying value, so JsonEvent must keep nine enumerators in
// the table's order.
std::string describe(Kind kind) { return kKindNames[static_cast<std::size_t>(kind)]; }

// A string that holds a lone surrogate is valid JSON but no text that a record could keep.
constexpr const char* kNoText = "the string holds a lone surrogate and is no text";

// More asks for the next token. Complete means the reader's value ended with this token. Refused
// means the reason is set and reading stops.
enum class Status { More, Complete, Refused };

// Follows one value of any kind to its end; the event reader checks its syntax.
class ValueSkipper {
 public:
  // True once the value that began with the first fed token is complete.
  bool feed(Kind kind) {
    // A scalar as the first token leaves the depth at 0 and is complete at once. For {"a":[1]}:
    // StartObject 1, name 1, StartArray 2, number 2, EndArray 1, EndObject 0, so the skipper
    // reports true on the last token.
    if (kind == Kind::StartObject || kind == Kind::StartArray) ++depth_;
    if (kind == Kind::EndObject || kind == Kind::EndArray) --depth_;
    return depth_ == 0;
  }

 private:
  // Starts at 0 for each skipped value, because the readers assign a fresh skipper before
  // skipping.
  int depth_ = 0;
};

// The position here is the field's index in field(), in seen_ and in the array form ["id", "name",
// "address"].
constexpr std::array<const char*, 3> kInstanceFields = {"id", "name", "address"};

// Callers pass only 0 to 2: pending_ comes from the name loop, and elements_ is checked against 3
// before use.
std::string& field(Instance& instance, std::size_t index) {
  switch (index) {
    case 0:
      return instance.id;
    case 1:
      return instance.name;
    default:
      return instance.address;
  }
}

// Reads the list of instances, one token at a time, from the token that opens the list.
class InstancesReader {
 public:
  // The reason is written only on refusal; the string belongs to the adapter.
  explicit InstancesReader(std::string& reason) : reason_(reason) {}

  Status feed(const Token& token) {
    switch (state_) {
      case State::Start:
        if (token.kind != Kind::StartArray) {
          return refuse("expected a list of struct Instance, found " + describe(token.kind));
        }
        state_ = State::List;
        return Status::More;

      case State::List:
        return feed_list(token.kind);

      case State::Object:
        return feed_object(token);

      // The previous token named one of the three fields, and pending_ says which one.
      case State::ObjectValue:
        if (token.kind != Kind::String) {
          return refuse(std::string("member \"") + kInstanceFields[pending_] +
                        "\" of struct Instance: expected a string, found " + describe(token.kind));
        }
        if (token.text == nullptr) {
          return refuse(std::string("member \"") + kInstanceFields[pending_] +
                        "\" of struct Instance: " + kNoText);
        }
        field(current_, pending_) = std::move(*token.text);
        state_ = State::Object;
        return Status::More;

      // The first token of the skipped value starts the skipper. When the value ends, the object
      // resumes at its next member name or its end.
      case State::Skip:
        if (skipper_.feed(token.kind)) state_ = State::Object;
        return Status::More;

      case State::Array:
        return feed_array(token);
    }
    return Status::More;
  }

  std::vector<Instance> take() { return std::move(list_); }

 private:
  enum class State { Start, List, Object, ObjectValue, Skip, Array };

  // Runs on each token in List state, that is, before every element and at the list's end. Each
  // instance therefore starts empty, with no member marked as seen.
  Status feed_list(Kind kind) {
    current_ = Instance{};
    seen_ = {};
    switch (kind) {
      case Kind::EndArray:
        return Status::Complete;
      case Kind::StartObject:
        state_ = State::Object;
        return Status::More;
      case Kind::StartArray:
        state_ = State::Array;
        elements_ = 0;
        return Status::More;
      default:
        return refuse("expected struct Instance, found " + describe(kind));
    }
  }

  // Every one of the three members must have been seen before the instance joins the list. In any
  // order, a missing one refuses at the closing brace.
  Status feed_object(const Token& token) {
    if (token.kind == Kind::EndObject) {
      for (std::size_t i = 0; i < seen_.size(); ++i) {
        if (!seen_[i]) {
          return refuse(std::string("missing member \"") + kInstanceFields[i] +
                        "\" in struct Instance");
        }
      }
      list_.push_back(std::move(current_));
      state_ = State::List;
      return Status::More;
    }
    // Inside an object the reader sends only member names and the end. A name that is no text
    // is none of ours.
    for (std::size_t i = 0; i < kInstanceFields.size() && token.text != nullptr; ++i) {
      if (*token.text != kInstanceFields[i]) continue;
      if (seen_[i]) {
        return refuse(std::string("duplicate member \"") + kInstanceFields[i] +
                      "\" in struct Instance");
      }
      seen_[i] = true;
      pending_ = i;
      state_ = State::ObjectValue;
      return Status::More;
    }
    skipper_ = ValueSkipper{};
    state_ = State::Skip;
    return Status::More;
  }

  // Exactly three strings are needed. For ["a","b"] the EndArray finds elements_ at 2 and refuses
  // with "invalid length 2". A fourth element refuses at its first token, before its kind is
  // checked.
  Status feed_array(const Token& token) {
    if (token.kind == Kind::EndArray) {
      if (elements_ != kInstanceFields.size()) {
        return refuse("invalid length " + std::to_string(elements_) +
                      ", expected struct Instance with 3 elements");
      }
      list_.push_back(std::move(current_));
      state_ = State::List;
      return Status::More;
    }
    if (elements_ == kInstanceFields.size()) {
      return refuse("more than 3 elements, expected struct Instance with 3 elements");
    }
    if (token.kind != Kind::String) {
      return refuse("element " + std::to_string(elements_) +
                    " of struct Instance with 3 elements: expected a string, found " +
                    describe(token.kind));
    }
    if (token.text == nullptr) {
      return refuse("element " + std::to_string(elements_) +
                    " of struct Instance with 3 elements: " + kNoText);
    }
    // The index is used and then incremented, so elements 0, 1 and 2 fill id, name and address.
    field(current_, elements_++) = std::move(*token.text);
    return Status::More;
  }

  // Returning Refused makes the adapter answer false, which stops the event reader at this token.
  Status refuse(std::string reason) {
    reason_ = std::move(reason);
    return Status::Refused;
  }

  std::string& reason_;
  State state_ = State::Start;
  std::vector<Instance> list_;
  Instance current_;
  std::array<bool, 3> seen_{};
  std::size_t pending_ = 0;
  std::size_t elements_ = 0;
  ValueSkipper skipper_;
};

// Reads a whole Store, in its object or its array form, from its first token.
class StoreReader {
 public:
  // The embedded InstancesReader shares the same reason string, so a refusal inside the list
  // reaches the adapter unchanged.
  explicit StoreReader(std::string& reason) : reason_(reason), instances_(reason) {}

  Status feed(const Token& token) {
    switch (state_) {
      case State::Start:
        if (token.kind == Kind::StartObject) {
          state_ = State::Object;
          return Status::More;
        }
        if (token.kind == Kind::StartArray) {
          state_ = State::Array;
          return Status::More;
        }
        return refuse("expected struct Store, found " + describe(token.kind));

      case State::Object:
        return feed_object(token);

      case State::Instances:
        return feed_instances(token);

      case State::Active:
        return feed_active(token);

      case State::Skip:
        if (skipper_.feed(token.kind)) state_ = State::Object;
        return Status::More;

      case State::Array:
        return feed_array(token);
    }
    return Status::More;
  }

  Store take() { return std::move(store_); }

 private:
  enum class State { Start, Object, Instances, Active, Skip, Array };

  // "instances" is required and "active" is not. When "active" is absent, store_.active keeps the
  // value of a default-made Store.
  Status feed_object(const Token& token) {
    if (token.kind == Kind::EndObject) {
      if (!seen_instances_) return refuse("missing member \"instances\" in struct Store");
      return Status::Complete;
    }
    // A name that is no text is none of ours.
    const std::string_view name = token.text != nullptr ? std::string_view(*token.text) : "";
    if (name == "instances") {
      if (seen_instances_) return refuse("duplicate member \"instances\" in struct Store");
      seen_instances_ = true;
      state_ = State::Instances;
    } else if (name == "active") {
      if (seen_active_) return refuse("duplicate member \"active\" in struct Store");
      seen_active_ = true;
      state_ = State::Active;
    } else {
      skipper_ = ValueSkipper{};
      state_ = State::Skip;
    }
    return Status::More;
  }

  // Forwards every token while the list is open. The list's Complete becomes More here, because
  // the Store itself is not yet complete. Reading then goes back to the form it came from.
  Status feed_instances(const Token& token) {
    const Status status = instances_.feed(token);
    if (status != Status::Complete) return status;
    store_.instances = instances_.take();
    state_ = in_array_ ? State::Array : State::Object;
    return Status::More;
  }

  Status feed_active(const Token& token) {
    if (token.kind != Kind::String) {
      return refuse("member \"active\" of struct Store: expected a string, found " +
                    describe(token.kind));
    }
    if (token.text == nullptr)
      return refuse(std::string("member \"active\" of struct Store: ") + kNoText);
    store_.active = std::move(*token.text);
    state_ = in_array_ ? State::Array : State::Object;
    return Status::More;
  }

  // in_array_ is set on every call so that feed_instances and feed_active return to Array. The
  // element's first token is passed on, so the InstancesReader sees its own StartArray. For [[],
  // "x"]: [ gives Array; [ gives element 0, Instances and then List; ] completes the list; "x"
  // gives element 1 and active "x"; ] completes the Store.
  Status feed_array(const Token& token) {
    in_array_ = true;
    if (token.kind == Kind::EndArray) {
      // "[]" holds no list and is refused; "[LIST]" alone has one element and is accepted.
      if (elements_ == 0) return refuse("invalid length 0, expected struct Store with 2 elements");
      return Status::Complete;
    }
    switch (elements_++) {
      case 0:
        state_ = State::Instances;
        return feed_instances(token);
      case 1:
        return feed_active(token);
      default:
        return refuse("more than 2 elements, expected struct Store with 2 elements");
    }
  }

  Status refuse(std::string reason) {
    reason_ = std::move(reason);
    return Status::Refused;
  }

  std::string& reason_;
  State state_ = State::Start;
  Store store_;
  InstancesReader instances_;
  bool seen_instances_ = false;
  bool seen_active_ = false;
  bool in_array_ = false;
  std::size_t elements_ = 0;
  ValueSkipper skipper_;
};

// Hands the events to one of the readers above and keeps the reason of a refusal.
template <class Reader>
class Adapter final : public JsonHandler {
 public:
  // Returns false only on refusal. Complete sets the flag but lets the event reader go on, so that
  // it can check what follows the value.
  bool on_token(const JsonToken& token) override {
    const Status status = reader.feed(token);
    if (status == Status::Complete) complete = true;
    return status != Status::Refused;
  }

  // Declared before reader so that it is constructed first, because members are initialised in
  // declaration order. The reference passed to the reader therefore binds to a live string.
  std::string reason;
  Reader reader{reason};
  bool complete = false;
};

// Reads the whole text; true when one value in an accepted form was read.
template <class Reader>
bool parse(std::string_view text, Adapter<Reader>& adapter) {
  // A syntax error replaces any reason with its byte offset and message. Otherwise the text is
  // accepted only when the event reader ended as Complete and the reader reported its own value
  // complete. A stop by the reader has already set the reason.
  base::Result<JsonEnd, JsonSyntaxError> read = read_json_events(text, adapter);
  if (!read) {
    adapter.reason =
        "syntax error at byte " + std::to_string(read.error().offset) + ": " + read.error().what;
    return false;
  }
  // Stopped by the reader: the reason is set. Complete: the reader saw its value end.
  return *read == JsonEnd::Complete && adapter.complete;
}

}  // namespace

base::Result<Store, std::string> read_store_text(std::string_view text) {
  // NOTE: an editor may save the file with a byte-order mark, which RFC 8259 (section 8.1) lets a
  // reader ignore; refusing it would cost the user the whole list.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  // Only one mark is removed. A second one is left to the event reader, which refuses the text.
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  Adapter<StoreReader> adapter;
  if (!parse(text, adapter)) return base::unexpected(std::move(adapter.reason));
  return adapter.reader.take();
}

// No byte-order mark is skipped here, so a leading one reaches the event reader as it stands.
base::Result<std::vector<Instance>, std::string> read_instances(std::string_view text) {
  Adapter<InstancesReader> adapter;
  if (!parse(text, adapter)) return base::unexpected(std::move(adapter.reason));
  return adapter.reader.take();
}

}  // namespace brindlemoor
