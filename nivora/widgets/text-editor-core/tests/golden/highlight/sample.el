(defun greet (name) ; comment
  (let* ((x nil)) (setq-default y t) (message "hi %s" name)))
