// Internal to the controls: a number that the compiler works out from the members of a plain
// struct (their order and their types, down to the parameters of function pointers and the
// names of the classes they name), the same with GCC and clang and on every machine. Where a
// version number stands for such a struct's shape (HostLinkVersion in surface.h), a
// static_assert on the number fails to compile once the struct changes. Members are told by
// their types alone: two members of one type that trade places, or a standard template that
// takes the place of another with the same arguments, go unseen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <utility>

namespace plat::ctl::fingerprint {

// FNV-1a over 64 bits.
inline constexpr uint64_t Start = 14695981039346656037ull;

constexpr uint64_t Mix(uint64_t H, std::string_view Text) {
  for (const char c : Text) {
    if (c == ' ') continue;  // spelt with or without spaces, as compilers do
    H = (H ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  }
  return H;
}

constexpr uint64_t Mix(uint64_t H, uint64_t Number) {
  for (int i = 0; i < 8; ++i) H = (H ^ ((Number >> (8 * i)) & 0xFF)) * 1099511628211ull;
  return H;
}

// The qualified name of the class or enumeration T, as the compiler writes it in the
// signature of this function ("[with T = plat::TControl]", "[T = plat::TControl]").
template <class T>
constexpr std::string_view NameOf() {
  const std::string_view signature = __PRETTY_FUNCTION__;
  const size_t from = signature.find("T = ") + 4;
  return signature.substr(from, signature.find_first_of(";]", from) - from);
}

template <class T>
constexpr uint64_t Encode(uint64_t H);

template <class T>
struct TParts {
  static constexpr bool Template = false;
};
// A class template's specialisation, by its arguments: the names of the standard templates
// differ between compilers and libraries, and their sizes between machines.
template <template <class...> class C, class... A>
struct TParts<C<A...>> {
  static constexpr bool Template = true;
  static constexpr uint64_t Encode(uint64_t H) {
    H = Mix(Mix(H, "T"), sizeof...(A));
    ((H = fingerprint::Encode<A>(H)), ...);
    return Mix(H, "E");
  }
};

template <class F>
struct TSignature;
template <class R, class... A>
struct TSignature<R(A...)> {
  static constexpr uint64_t Encode(uint64_t H) {
    H = fingerprint::Encode<R>(H);
    ((H = fingerprint::Encode<A>(H)), ...);
    return Mix(H, "E");
  }
};
template <class R, class... A>
struct TSignature<R(A...) noexcept> : TSignature<R(A...)> {};

template <class T>
constexpr uint64_t Encode(uint64_t H) {
  if constexpr (std::is_const_v<T>)
    return Encode<std::remove_const_t<T>>(Mix(H, "K"));
  else if constexpr (std::is_volatile_v<T>)
    return Encode<std::remove_volatile_t<T>>(Mix(H, "V"));
  else if constexpr (std::is_lvalue_reference_v<T>)
    return Encode<std::remove_reference_t<T>>(Mix(H, "R"));
  else if constexpr (std::is_rvalue_reference_v<T>)
    return Encode<std::remove_reference_t<T>>(Mix(H, "O"));
  else if constexpr (std::is_pointer_v<T>)
    return Encode<std::remove_pointer_t<T>>(Mix(H, "P"));
  else if constexpr (std::is_function_v<T>)
    return TSignature<T>::Encode(Mix(H, "F"));
  else if constexpr (std::is_void_v<T>)
    return Mix(H, "v");
  else if constexpr (std::is_same_v<T, bool>)
    return Mix(H, "b");
  else if constexpr (std::is_same_v<T, char>)
    return Mix(H, "c");  // signed on some machines, unsigned on others
  else if constexpr (std::is_integral_v<T>)
    return Mix(Mix(H, std::is_signed_v<T> ? "i" : "u"), sizeof(T));
  else if constexpr (std::is_floating_point_v<T>)
    return Mix(Mix(H, "f"), sizeof(T));
  else if constexpr (TParts<T>::Template)
    return TParts<T>::Encode(H);
  else
    return Mix(Mix(H, "C"), NameOf<T>());
}

// Stands for a member of any type while the members of an aggregate are counted.
struct TAny {
  template <class T>
  constexpr operator T() const;
};

// The number of members of the aggregate T (of pointers and numbers: a member of a class type
// may take TAny in more than one way).
template <class T, class... A>
constexpr size_t MemberCount() {
  if constexpr (requires { T{A{}..., TAny{}}; })
    return MemberCount<T, A..., TAny>();
  else
    return sizeof...(A);
}

template <class... M>
struct TMembers {
  static constexpr uint64_t Encode(uint64_t H) {
    ((H = fingerprint::Encode<M>(Mix(H, "M"))), ...);
    return H;
  }
};

// The types of T's members, in order (up to 12).
template <class T>
auto MembersOf(T& S) {
  constexpr size_t n = MemberCount<T>();
  static_assert(n >= 1 && n <= 12, "a struct of 1 to 12 members");
  if constexpr (n == 1) {
    auto& [a] = S;
    return TMembers<decltype(a)>{};
  } else if constexpr (n == 2) {
    auto& [a, b] = S;
    return TMembers<decltype(a), decltype(b)>{};
  } else if constexpr (n == 3) {
    auto& [a, b, c] = S;
    return TMembers<decltype(a), decltype(b), decltype(c)>{};
  } else if constexpr (n == 4) {
    auto& [a, b, c, d] = S;
    return TMembers<decltype(a), decltype(b), decltype(c), decltype(d)>{};
  } else if constexpr (n == 5) {
    auto& [a, b, c, d, e] = S;
    return TMembers<decltype(a), decltype(b), decltype(c), decltype(d), decltype(e)>{};
  } else if constexpr (n == 6) {
    auto& [a, b, c, d, e, f] = S;
    return TMembers<decltype(a), decltype(b), decltype(c), decltype(d), decltype(e), decltype(f)>{};
  } else if constexpr (n == 7) {
    auto& [a, b, c, d, e, f, g] = S;
    return TMembers<decltype(a), decltype(b), decltype(c), decltype(d), decltype(e), decltype(f), decltype(g)>{};
  } else if constexpr (n == 8) {
    auto& [a, b, c, d, e, f, g, h] = S;
    return TMembers<decltype(a), decltype(b), decltype(c), decltype(d), decltype(e), decltype(f), decltype(g),
                    decltype(h)>{};
  } else if constexpr (n == 9) {
    auto& [a, b, c, d, e, f, g, h, i] = S;
    return TMembers<decltype(a), decltype(b), decltype(c), decltype(d), decltype(e), decltype(f), decltype(g),
                    decltype(h), decltype(i)>{};
  } else if constexpr (n == 10) {
    auto& [a, b, c, d, e, f, g, h, i, j] = S;
    return TMembers<decltype(a), decltype(b), decltype(c), decltype(d), decltype(e), decltype(f), decltype(g),
                    decltype(h), decltype(i), decltype(j)>{};
  } else if constexpr (n == 11) {
    auto& [a, b, c, d, e, f, g, h, i, j, k] = S;
    return TMembers<decltype(a), decltype(b), decltype(c), decltype(d), decltype(e), decltype(f), decltype(g),
                    decltype(h), decltype(i), decltype(j), decltype(k)>{};
  } else {
    auto& [a, b, c, d, e, f, g, h, i, j, k, l] = S;
    return TMembers<decltype(a), decltype(b), decltype(c), decltype(d), decltype(e), decltype(f), decltype(g),
                    decltype(h), decltype(i), decltype(j), decltype(k), decltype(l)>{};
  }
}

// The fingerprint of the aggregate T's members.
template <class T>
constexpr uint64_t Of(uint64_t H = Start) {
  return decltype(MembersOf(std::declval<T&>()))::Encode(H);
}

}  // namespace plat::ctl::fingerprint
