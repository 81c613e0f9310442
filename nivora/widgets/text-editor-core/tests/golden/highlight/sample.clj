(ns app.core)
(defn- greet [name] (str "hi " name)) ; comment
(if-let [x nil] :ok (set! *warn* true))
