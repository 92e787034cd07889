#pragma once

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <algorithm>
#include <cstddef>
#include <deque>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

// The compiled word matcher of the log text filter: the words of a dictionary in one trie with failure
// and output links (the Aho-Corasick construction), so that a line is searched for every word in a
// single pass. Matching is bytewise and case-sensitive and ignores word boundaries.
namespace alglib {
namespace filter {

template <class Char>
class string_dict_item_tt {
 public:
  using string_type = std::basic_string<Char>;

  explicit string_dict_item_tt(const string_type& key) : m_key(key) {}
  virtual const string_type& get_key() const { return m_key; }
  virtual ~string_dict_item_tt() = default;

 private:
  string_type m_key;
};

// A word and what replaces it. Bytes of a word that overlap a replacement already made are written
// as the fill character instead.
template <class Char>
class string_subst_item_tt : public string_dict_item_tt<Char> {
 public:
  using string_type = typename string_dict_item_tt<Char>::string_type;

  string_subst_item_tt(const string_type& key, const string_type& subst)
      : string_dict_item_tt<Char>(key), m_subst(subst) {}
  virtual const string_type& get_subst() const { return m_subst; }
  Char get_fill() const { return m_fill; }

 private:
  string_type m_subst;
  Char m_fill = Char('*');
};

template <class Char, class Item>
struct trie_node_tt {
  using signed_char_type = typename std::make_signed<Char>::type;

  std::map<signed_char_type, trie_node_tt*> children;
  // Longest proper suffix of this node's path that is also a path of the trie; null for the root.
  trie_node_tt* fail = nullptr;
  // Nearest node along the fail chain where a word ends; null when there is none.
  trie_node_tt* out = nullptr;
  // The entry whose word ends here.
  boost::shared_ptr<Item> item;

  trie_node_tt* child(Char c) const {
    const auto found = children.find(static_cast<signed_char_type>(c));
    return found == children.end() ? nullptr : found->second;
  }
};

// Owns every node; the nodes point at each other with plain pointers and go as one piece.
template <class Char, class Item>
class trie_tt {
 public:
  using node_type = trie_node_tt<Char, Item>;

  trie_tt() : m_root(new_node()) {}
  trie_tt(const trie_tt&) = delete;
  trie_tt& operator=(const trie_tt&) = delete;

  node_type* root() const { return m_root; }

  // An empty word is kept out of the trie: at the root it would match between every two bytes.
  void insert(const boost::shared_ptr<Item>& item) {
    const auto& key = item->get_key();
    if (key.empty()) return;
    node_type* node = m_root;
    for (const Char c : key) {
      node_type* next = node->child(c);
      if (next == nullptr) {
        next = new_node();
        next->fail = m_root;
        node->children[static_cast<typename node_type::signed_char_type>(c)] = next;
      }
      node = next;
    }
    node->item = item;
  }

  // The failure and output links, breadth-first from the root.
  void link() {
    std::deque<node_type*> queue;
    queue.push_back(m_root);
    while (!queue.empty()) {
      node_type* parent = queue.front();
      queue.pop_front();
      for (const auto& edge : parent->children) {
        node_type* node = edge.second;
        for (node_type* f = parent->fail; f != nullptr; f = f->fail) {
          node_type* next = f->child(static_cast<Char>(edge.first));
          if (next != nullptr) {
            node->fail = next;
            break;
          }
        }
        node->out = node->fail->item ? node->fail : node->fail->out;
        queue.push_back(node);
      }
    }
  }

 private:
  node_type* new_node() {
    m_nodes.push_back(boost::make_shared<node_type>());
    return m_nodes.back().get();
  }

  std::vector<boost::shared_ptr<node_type>> m_nodes;
  node_type* m_root;
};

// Replaces every dictionary word found in a text by its substitution. Of words starting at one
// position the longest wins; a word overlapping text already replaced only extends the replacement,
// with one fill character per byte it adds beyond it.
template <class Char>
class string_filter_tt {
 public:
  using item_type = string_subst_item_tt<Char>;
  using string_type = std::basic_string<Char>;

  explicit string_filter_tt(const std::map<string_type, string_type>& dictionary)
      : m_trie(boost::make_shared<trie_tt<Char, item_type>>()) {
    for (const auto& word : dictionary) {
      m_entries.push_back(boost::make_shared<item_type>(word.first, word.second));
      m_trie->insert(m_entries.back());
    }
    m_trie->link();
  }

  string_type apply(const string_type& text) const {
    std::vector<match_t> matches = search(text);
    select(matches);
    return substitute(text, matches);
  }

 private:
  struct match_t {
    std::size_t end;
    const item_type* item;
    std::size_t start() const { return end - item->get_key().size(); }
  };

  std::vector<match_t> search(const string_type& text) const {
    using node_type = typename trie_tt<Char, item_type>::node_type;
    std::vector<match_t> matches;
    node_type* const root = m_trie->root();
    node_type* current = root;
    for (std::size_t i = 0; i < text.size(); ++i) {
      node_type* node = current;
      while (node != nullptr && node->child(text[i]) == nullptr) node = node->fail;
      current = node == nullptr ? root : node->child(text[i]);
      if (current->item) matches.push_back({i + 1, current->item.get()});
      for (node_type* out = current->out; out != nullptr; out = out->out)
        matches.push_back({i + 1, out->item.get()});
    }
    return matches;
  }

  // By start; at one start only the longest word stays. Overlapping matches of other starts stay.
  static void select(std::vector<match_t>& matches) {
    std::sort(matches.begin(), matches.end(), [](const match_t& a, const match_t& b) {
      if (a.start() != b.start()) return a.start() < b.start();
      return a.item->get_key().size() > b.item->get_key().size();
    });
    matches.erase(std::unique(matches.begin(), matches.end(),
                              [](const match_t& a, const match_t& b) { return a.start() == b.start(); }),
                  matches.end());
  }

  static string_type substitute(const string_type& text, const std::vector<match_t>& matches) {
    std::size_t length = text.size();
    for (const match_t& m : matches) {
      const std::size_t subst = m.item->get_subst().size();
      const std::size_t key = m.item->get_key().size();
      if (subst > key) length += subst - key;
    }
    string_type result;
    result.reserve(length);
    std::size_t position = 0;
    for (const match_t& m : matches) {
      if (m.start() >= position) {
        result.append(text, position, m.start() - position);
        result += m.item->get_subst();
        position = m.end;
      } else if (m.end > position) {
        result.append(m.end - position, m.item->get_fill());
        position = m.end;
      }
    }
    result.append(text, position, string_type::npos);
    return result;
  }

  std::vector<boost::shared_ptr<item_type>> m_entries;
  boost::shared_ptr<trie_tt<Char, item_type>> m_trie;
};

}  // namespace filter
}  // namespace alglib
